// GL objects made by one view and used by another: views of one window share
// always, views of different windows only under Qt::AA_ShareOpenGLContexts, on
// either kind and across kinds; and a view that a GL widget coming into its
// shown window leaves in place. Run once without the attribute and once with
// it (--shared-contexts), on each kind; the first view of every case is of the
// run's kind, the second of each kind.

#include "support/Await.h"
#include "support/LeakCheck.h"
#include "support/SharedContextsMain.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

using Kind = ov::OVWidget::SurfaceKind;

namespace {

const std::array<GLubyte, 4> colour = {40, 200, 90, 255};

// What the view that makes the texture tells the one that uses it. With the
// render thread, the listeners write it there: looked is set last, once the
// rest holds what the look found.
struct Exchange {
    std::atomic<GLuint> texture{0};
    std::atomic<bool> looked{false}; // by the user's render, since it was last asked to
    bool isTexture = false;
    std::array<GLubyte, 4> drawn = {0, 0, 0, 0};
};

// Makes a texture of one colour in its create. It leaves its textures to the
// context group, so that they outlive its view where the group does.
class Maker : public ov::OVRenderListener {
public:
    explicit Maker(Exchange& exchange) : exchange(exchange) {}
    void create(ov::OVRenderArea&) override {
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        // Names are counted per group: the last of these is past any that the
        // toolkit made in another group, so no name there can stand for it.
        std::array<GLuint, 64> names{};
        gl->glGenTextures(GLsizei(names.size()), names.data());
        const GLuint texture = names.back();
        std::vector<GLubyte> pixels;
        for (int i = 0; i < 16; ++i)
            pixels.insert(pixels.end(), colour.begin(), colour.end());
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels.data());
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        // Another context sees the texture once the commands that made it
        // have run.
        gl->glFinish();
        exchange.texture = texture;
    }
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea&) override {}
    void stop(ov::OVRenderArea&) override {}

private:
    Exchange& exchange;
};

// Draws the other view's texture into its own framebuffer and reads it back.
class User : public ov::OVRenderListener {
public:
    explicit User(Exchange& exchange) : exchange(exchange) {}
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea& area) override {
        if (exchange.texture == 0 || exchange.looked)
            return;
        const auto done = qScopeGuard([this] { exchange.looked = true; });
        QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
        exchange.isTexture = gl->glIsTexture(exchange.texture) == GL_TRUE;
        exchange.drawn = {0, 0, 0, 0};
        if (!exchange.isTexture)
            return;
        const GLuint target = area.getDefaultFramebuffer();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        // Framebuffer objects are the context's own; the texture is not.
        GLuint source = 0;
        gl->glGenFramebuffers(1, &source);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   exchange.texture, 0);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        gl->glBlitFramebuffer(0, 0, 4, 4, 0, 0, 16, 16, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, target);
        gl->glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, exchange.drawn.data());
        gl->glDeleteFramebuffers(1, &source);
    }
    void stop(ov::OVRenderArea&) override {}

private:
    Exchange& exchange;
};

// Counts what a view's listener is given.
struct Calls {
    std::atomic<int> creates{0};
    std::atomic<int> frames{0};
};

class Counter : public ov::OVRenderListener {
public:
    explicit Counter(Calls& calls) : calls(calls) {}
    void create(ov::OVRenderArea&) override { ++calls.creates; }
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea&) override { ++calls.frames; }
    void stop(ov::OVRenderArea&) override {}

private:
    Calls& calls;
};

// The toolkit's own GL widget, as a host puts it beside the views.
class PlainGLWidget : public QOpenGLWidget {
public:
    explicit PlainGLWidget(Calls& calls) : calls(calls) { setMinimumSize(40, 40); }

protected:
    void initializeGL() override { ++calls.creates; }
    void paintGL() override {
        ++calls.frames;
        update();
    }

private:
    Calls& calls;
};

// The second view of a case: a surface kind, or the toolkit's GL widget.
constexpr int plainGLWidget = -1;

const char* kindName(Kind kind) {
    return kind == Kind::NativeWindow ? "native" : "widget";
}

} // namespace

class ShareTest : public QObject {
    Q_OBJECT

public:
    static bool sharedContexts;

private:
    // A window of one row of views.
    static std::unique_ptr<QWidget> window(int x, bool shown = true) {
        auto top = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(top.get());
        layout->setContentsMargins(0, 0, 0, 0);
        top->setGeometry(x, 40, 320, 120);
        if (shown)
            top->show();
        return top;
    }

    // Added to a shown window, it gets its context at once; it renders
    // from the time it is shown until it goes.
    static ov::OVWidget* addView(QWidget& top, Kind kind, ov::OVRenderListener* listener) {
        auto* view = new ov::OVWidget(kind);
        if (kind == Kind::NativeWindow && ovtest::renderThread())
            view->setRenderThread(true);
        view->addRenderListener(*listener);
        top.layout()->addWidget(view);
        if (top.isVisible())
            view->show();
        view->renderPeriodically(0.01f);
        return view;
    }

private Q_SLOTS:
    void textureOfOneViewInAnother_data() {
        QTest::addColumn<bool>("oneWindow");
        QTest::addColumn<int>("secondKind");
        QTest::addColumn<bool>("shared");
        const Kind first = ovtest::surfaceKind();
        for (const Kind second : {Kind::Widget, Kind::NativeWindow}) {
            // Without the attribute, the toolkit gives a GL widget the group of
            // its window's composition, which a native view made earlier is not
            // in.
            const bool widgetAfterNative = first == Kind::NativeWindow && second == Kind::Widget;
            QTest::addRow("%s then %s, one window", kindName(first), kindName(second))
                << true << int(second) << (sharedContexts || !widgetAfterNative);
            QTest::addRow("%s then %s, two windows", kindName(first), kindName(second))
                << false << int(second) << sharedContexts;
        }
    }

    // The second view draws what the first made; where they share, the
    // texture outlives the view that made it, for the group lives on.
    void textureOfOneViewInAnother() {
        QFETCH(bool, oneWindow);
        QFETCH(int, secondKind);
        const auto second = Kind(secondKind);
        QFETCH(bool, shared);
        Exchange exchange;
        std::unique_ptr<QWidget> firstWindow = window(0);
        ov::OVWidget* maker = addView(*firstWindow, ovtest::surfaceKind(), new Maker(exchange));
        QTRY_VERIFY(exchange.texture != 0);

        std::unique_ptr<QWidget> secondWindow = oneWindow ? nullptr : window(400);
        QWidget& userWindow = oneWindow ? *firstWindow : *secondWindow;
        addView(userWindow, second, new User(exchange));
        QTRY_VERIFY(exchange.looked);

        QCOMPARE(exchange.isTexture, shared);
        if (!shared)
            return;
        QCOMPARE(exchange.drawn, colour);

        if (oneWindow)
            delete maker;
        else
            firstWindow.reset();
        exchange.looked = false;
        QTRY_VERIFY(exchange.looked);
        QVERIFY(exchange.isTexture);
        QCOMPARE(exchange.drawn, colour);
    }

    void viewAddedToShownWindow_data() {
        QTest::addColumn<int>("second");
        const Kind first = ovtest::surfaceKind();
        for (const Kind second : {Kind::Widget, Kind::NativeWindow})
            QTest::addRow("%s, then %s", kindName(first), kindName(second)) << int(second);
        QTest::addRow("%s, then a QOpenGLWidget", kindName(first)) << plainGLWidget;
    }

    // The first GL widget in a window makes the toolkit compose it through
    // OpenGL; a view already rendering there keeps its window and context.
    void viewAddedToShownWindow() {
        QFETCH(int, second);
        // Outlive the views, whose listeners count into them.
        Calls firstCalls;
        Calls secondCalls;
        std::unique_ptr<QWidget> top = window(0);
        ov::OVWidget* first = addView(*top, ovtest::surfaceKind(), new Counter(firstCalls));
        QVERIFY(ovtest::await([&] { return firstCalls.frames > 0; }, 5000));
        const unsigned long generation = first->getContextGeneration();

        if (second == plainGLWidget) {
            auto* widget = new PlainGLWidget(secondCalls);
            top->layout()->addWidget(widget);
            widget->show();
        } else {
            addView(*top, Kind(second), new Counter(secondCalls));
        }
        QVERIFY(ovtest::await([&] { return secondCalls.frames > 0; }, 5000));
        const int framesBefore = firstCalls.frames;
        QVERIFY(ovtest::await([&] { return firstCalls.frames > framesBefore + 2; }, 5000));
        QCOMPARE(firstCalls.creates.load(), 1);
        QCOMPARE(first->getContextGeneration(), generation);
    }

    void viewsShownTogetherShare_data() {
        QTest::addColumn<int>("secondKind");
        for (const Kind second : {Kind::Widget, Kind::NativeWindow})
            QTest::addRow("%s and %s", kindName(ovtest::surfaceKind()), kindName(second))
                << int(second);
    }

    // Both views in the window before it is shown, as a host builds it: each
    // kind's context is made in the group of the other.
    void viewsShownTogetherShare() {
        QFETCH(int, secondKind);
        Exchange exchange;
        std::unique_ptr<QWidget> top = window(0, false);
        addView(*top, ovtest::surfaceKind(), new Maker(exchange));
        addView(*top, Kind(secondKind), new User(exchange));
        top->show();
        QTRY_VERIFY(exchange.looked);
        QVERIFY(exchange.isTexture);
        QCOMPARE(exchange.drawn, colour);
    }
};

bool ShareTest::sharedContexts = false;

int main(int argc, char** argv) {
    return ovtest::sharedContextsMain<ShareTest>(argc, argv);
}
#include "tst_share.moc"
