// The widget going away inside ordinary applications: with its window, from
// inside its own callbacks and slots, next to another widget's context, and
// operations called from a thread that is not the widget's.

#include "support/Await.h"
#include "support/Compat.h"
#include "support/LeakCheck.h"
#include "support/NoopListener.h"
#include "support/Platform.h"
#include "support/Probe.h"
#include "support/Surface.h"

#include "ov/widget/OVWidgetPrivate.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QCursor>
#include <QMainWindow>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using ovtest::Journal;
using ovtest::Probe;

namespace {

// A top-level window holding a running widget, clear of the other suites'
// windows at the origin.
struct Window {
    QPointer<QWidget> window;
    QPointer<ov::OVWidget> widget;

    explicit Window(QWidget* top, int x = 900, int y = 700) : window(top) {
        widget = new ovtest::Widget;
        if (auto* main = qobject_cast<QMainWindow*>(top)) {
            main->setCentralWidget(widget);
        } else {
            auto* layout = new QVBoxLayout(top);
            layout->addWidget(widget);
        }
        top->resize(220, 170);
        top->move(x, y);
    }
    ~Window() { delete window.data(); }

    void show() {
        widget->renderPeriodically(0.0f);
        window->show();
    }
};

// The calls that a journal holds after the marker, sorted: the order of
// the stops and deletions of a removal of all is a hash set's. With the
// render thread the callbacks go on while the GUI thread tears down, until
// the widget's destructor takes effect between two frames: a listener's
// create, reshapes and renders before its stop are left out, and those after
// it stay, to show.
QString callsAfter(const Journal& journal, const QString& marker) {
    const auto at = journal.calls.indexOf(marker);
    QStringList calls = at < 0 ? QStringList() : journal.calls.mid(at + 1);
    if (ovtest::renderThread())
        for (int i = calls.size(); i-- > 0;) {
            const QString name = calls[i].section(QLatin1Char('.'), 0, 0);
            const QString what = calls[i].section(QLatin1Char('.'), 1);
            if (what != QLatin1String("stop") && what != QLatin1String("deleted") &&
                calls.indexOf(name + QLatin1String(".stop"), i + 1) >= 0)
                calls.removeAt(i);
        }
    calls.sort();
    return calls.join(QLatin1Char(' '));
}

// Counts the frames it sees, outside the journal.
class FrameCount : public ovtest::NoopListener {
public:
    explicit FrameCount(std::atomic<int>& frames) : frames(frames) {}
    void render(ov::OVRenderArea&) override { ++frames; }

private:
    std::atomic<int>& frames;
};

// A main window whose own state a slot reads.
class StatefulWindow : public QMainWindow {
public:
    StatefulWindow() : frames(new int(0)) {}
    ~StatefulWindow() override { delete frames; }
    int* frames;
};

// Draws a full-surface triangle with its own vertex array, buffer and
// program, and notes which context is current in each callback. The test
// reads it while the render thread draws; the plain fields, which create
// writes, once it has seen a frame counted.
struct Drawing {
    QOpenGLContext* context = nullptr;
    GLuint vao = 0, buffer = 0, program = 0;
    std::atomic<int> frames{0};
    std::atomic<int> wrongContext{0};
    std::atomic<int> glErrors{0};
    std::atomic<bool> stopped{false}, deleted{false};
    std::atomic<unsigned> pixel{0}; // the centre, as RGBA bytes read back after the draw
    std::atomic<bool> objectsExist{false};

    void noteContext() {
        if (QOpenGLContext::currentContext() != context)
            ++wrongContext;
    }
};

class Drawer : public ov::OVRenderListener {
public:
    explicit Drawer(Drawing& drawing) : drawing(drawing) {}
    ~Drawer() override {
        if (drawing.context)
            drawing.noteContext();
        drawing.deleted = true;
    }

    void create(ov::OVRenderArea&) override {
        drawing.context = QOpenGLContext::currentContext();
        QOpenGLExtraFunctions& gl = *drawing.context->extraFunctions();
        const char* vertex = "#version 330 core\n"
                             "layout(location = 0) in vec2 position;\n"
                             "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
        const char* fragment = "#version 330 core\n"
                               "out vec4 colour;\n"
                               "void main() { colour = vec4(0.0, 1.0, 0.0, 1.0); }\n";
        drawing.program = gl.glCreateProgram();
        for (auto [type, source] : {std::pair{GLenum(GL_VERTEX_SHADER), vertex},
                                    std::pair{GLenum(GL_FRAGMENT_SHADER), fragment}}) {
            const GLuint shader = gl.glCreateShader(type);
            gl.glShaderSource(shader, 1, &source, nullptr);
            gl.glCompileShader(shader);
            gl.glAttachShader(drawing.program, shader);
            gl.glDeleteShader(shader);
        }
        gl.glLinkProgram(drawing.program);
        const GLfloat corners[] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
        gl.glGenVertexArrays(1, &drawing.vao);
        gl.glBindVertexArray(drawing.vao);
        gl.glGenBuffers(1, &drawing.buffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, drawing.buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        gl.glEnableVertexAttribArray(0);
        gl.glBindVertexArray(0);
    }
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea& area) override {
        drawing.noteContext();
        QOpenGLExtraFunctions& gl = *QOpenGLContext::currentContext()->extraFunctions();
        drawing.objectsExist = gl.glIsVertexArray(drawing.vao) && gl.glIsBuffer(drawing.buffer) &&
                               gl.glIsProgram(drawing.program);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glUseProgram(drawing.program);
        gl.glBindVertexArray(drawing.vao);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        gl.glBindVertexArray(0);
        gl.glUseProgram(0);
        unsigned char rgba[4] = {};
        gl.glReadPixels(area.getWidth() / 2, area.getHeight() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        rgba);
        drawing.pixel = unsigned(rgba[0]) << 24 | unsigned(rgba[1]) << 16 | unsigned(rgba[2]) << 8 |
                        unsigned(rgba[3]);
        while (gl.glGetError() != GL_NO_ERROR)
            ++drawing.glErrors;
        ++drawing.frames;
    }
    void stop(ov::OVRenderArea&) override {
        drawing.noteContext();
        QOpenGLExtraFunctions& gl = *drawing.context->extraFunctions();
        gl.glDeleteVertexArrays(1, &drawing.vao);
        gl.glDeleteBuffers(1, &drawing.buffer);
        gl.glDeleteProgram(drawing.program);
        drawing.stopped = true;
    }

private:
    Drawing& drawing;
};

constexpr unsigned green = 0x00ff00ffu;

// Runs the call on a worker thread; the exception it threw, if any.
std::unique_ptr<ov::Exception> onWorker(const std::function<void()>& call) {
    std::unique_ptr<ov::Exception> caught;
    std::thread worker([&] {
        try {
            call();
        } catch (const ov::Exception& e) {
            caught = std::make_unique<ov::Exception>(e);
        }
    });
    worker.join();
    return caught;
}

// An event filter of the host's that acts on a key press and consumes it.
class KeyFilter : public QObject {
public:
    explicit KeyFilter(std::function<void()> action) : action(std::move(action)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        action();
        return true;
    }

private:
    std::function<void()> action;
};

} // namespace

class TeardownTest : public QObject {
    Q_OBJECT

    Journal journal;

Q_SIGNALS:
    // A listener's request to delete the widget or its window.
    void deletionAsked();

private Q_SLOTS:
    void init() { journal.start(); }
    void cleanup() { journal.verifyClean(); }

    // A slot of finishedRendering never runs on a window that is going, and
    // may delete the window when the widget alone goes.
    void destructorAnnouncesOnlyWhileItsWindowLives_data() {
        QTest::addColumn<QString>("teardown");
        QTest::addColumn<int>("announced");
        QTest::addRow("window closed, deleted on close") << "close" << 0;
        QTest::addRow("window deleted") << "delete window" << 0;
        QTest::addRow("widget deleted alone") << "delete widget" << 1;
    }

    void destructorAnnouncesOnlyWhileItsWindowLives() {
        QFETCH(QString, teardown);
        QFETCH(int, announced);
        auto* top = new StatefulWindow;
        top->setAttribute(Qt::WA_DeleteOnClose, teardown == QLatin1String("close"));
        Window host(top);
        host.widget->addRenderListener(*new Probe(QStringLiteral("A")));
        int slotRuns = 0, framesSeen = -1;
        // The slot deletes the window, as a host may; another reads the
        // window's own state with the window as context.
        QPointer<QWidget> window = host.window;
        connect(host.widget, &ov::OVWidget::finishedRendering, top,
                [&framesSeen, top] { framesSeen = *top->frames; });
        connect(host.widget, &ov::OVWidget::finishedRendering, qApp, [&] {
            ++slotRuns;
            delete window.data();
        });
        host.show();
        QTRY_VERIFY(journal.has(QStringLiteral("A.render")));
        journal.take();

        if (teardown == QLatin1String("close"))
            top->close();
        else if (teardown == QLatin1String("delete window"))
            delete top;
        else
            delete host.widget.data();
        QTRY_VERIFY(host.widget.isNull());
        QTRY_VERIFY(window.isNull()); // the slot deleted it, or it went first
        QCOMPARE(slotRuns, announced);
        QCOMPARE(framesSeen, announced ? 0 : -1);
        // Frames may still come between a close and the deletion.
        journal.calls.removeAll(QStringLiteral("A.render"));
        QCOMPARE(journal.take(), QStringLiteral("A.stop A.deleted"));
    }

    // Two windows with a widget each, whose listeners hold objects with the
    // same names in their own contexts: the one that goes frees only its own.
    void teardownUsesTheWidgetsOwnContext_data() {
        QTest::addColumn<QString>("teardown");
        QTest::addRow("window deleted") << "delete window";
        QTest::addRow("window closed, deleted on close") << "close";
        QTest::addRow("window closed while rendering") << "close rendering";
        QTest::addRow("window hidden, then deleted") << "hide";
        QTest::addRow("widget deleted") << "delete widget";
        QTest::addRow("listeners deleted") << "delete listeners";
        QTest::addRow("rendering stopped") << "stop";
    }

    void teardownUsesTheWidgetsOwnContext() {
        QFETCH(QString, teardown);
        Drawing first, second;
        auto* top = new QWidget;
        top->setAttribute(Qt::WA_DeleteOnClose, teardown.startsWith(QLatin1String("close")));
        Window one(top, 900, 700);
        Window two(new QWidget, 1150, 700);
        one.widget->addRenderListener(*new Drawer(first));
        two.widget->addRenderListener(*new Drawer(second));
        one.show();
        two.show();
        QTRY_VERIFY(first.frames > 2 && second.frames > 2);
        QCOMPARE(first.pixel.load(), green);
        QCOMPARE(second.pixel.load(), green);
        QVERIFY(first.context != second.context);
        // Same names in both contexts, so freeing in the wrong one shows.
        // Vertex arrays are a context's own. The widget kind's render thread
        // draws in a context of the share group of the toolkit's composition
        // of the window, which names a buffer of its own there, before the
        // listener's create or after it.
        QCOMPARE(first.vao, second.vao);
        if (!ovtest::renderThread() || ovtest::nativeSurface())
            QCOMPARE(first.buffer, second.buffer);

        // The second window draws last, so its context is the current one.
        if (teardown != QLatin1String("close rendering")) {
            one.widget->stopRenderPeriodically();
            const int frames = second.frames;
            QTRY_VERIFY(second.frames > frames + 2);
        }

        if (teardown == QLatin1String("delete window")) {
            delete top;
        } else if (teardown.startsWith(QLatin1String("close"))) {
            top->close();
        } else if (teardown == QLatin1String("hide")) {
            top->hide();
            QTest::qWait(20);
            delete top;
        } else if (teardown == QLatin1String("delete widget")) {
            delete one.widget.data();
        } else if (teardown == QLatin1String("delete listeners")) {
            one.widget->deleteRenderListeners();
        } else {
            one.widget->stopRendering();
        }
        QTRY_VERIFY(first.stopped);
        QCOMPARE(first.wrongContext.load(), 0);
        if (teardown != QLatin1String("stop"))
            QTRY_VERIFY(first.deleted);

        const int after = second.frames;
        QTRY_VERIFY(second.frames > after + 2);
        QVERIFY(second.objectsExist);
        QCOMPARE(second.pixel.load(), green);
        QCOMPARE(second.glErrors.load(), 0);
        QCOMPARE(second.wrongContext.load(), 0);
        QCOMPARE(first.glErrors.load(), 0);
    }

    // Deleting the widget or its window from inside any callback or slot ends
    // the walk under way; every listener that had create is stopped, and each
    // is deleted once.
    void deletingFromInsideACallback_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("after");
        const QString all = QStringLiteral("A.deleted A.stop B.deleted B.stop");
        for (const bool window : {false, true}) {
            const char* target = window ? "window" : "widget";
            QTest::addRow("%s from create", target) << "create" << window << "A.deleted B.deleted";
            QTest::addRow("%s from the first create", target)
                << "first create" << window << "A.deleted B.deleted";
            QTest::addRow("%s from reshape", target) << "reshape" << window << all;
            QTest::addRow("%s from finishedRendering", target)
                << "finishedRendering" << window << "A.deleted B.deleted";
            QTest::addRow("%s from wheelRotates", target) << "wheelRotates" << window << all;
            QTest::addRow("%s from a key filter", target) << "key filter" << window << all;
            // The widget surface takes the keyboard inside its click; the
            // native window asks for it, and gets it later.
            if (!ovtest::nativeSurface())
                QTest::addRow("%s from the focus change of a click", target)
                    << "focus change" << window << all;
            QTest::addRow("%s from render", target) << "render" << window << all;
            // B asked for the stop; A's stop is on the stack when all are
            // stopped once more.
            QTest::addRow("%s from stop", target) << "stop" << window << all;
            // The listener asks the GUI thread, as it must with the render
            // thread; by then both have had create, or their stop.
            QTest::addRow("%s posted from create", target) << "posted create" << window << all;
            QTest::addRow("%s posted from the first create", target)
                << "posted first create" << window << all;
            QTest::addRow("%s posted from reshape", target) << "posted reshape" << window << all;
            QTest::addRow("%s posted from render", target) << "posted render" << window << all;
            QTest::addRow("%s posted from stop", target)
                << "posted stop" << window << "A.deleted B.deleted";
        }
    }

    void deletingFromInsideACallback() {
        QFETCH(QString, where);
        QFETCH(bool, window);
        QFETCH(QString, after);
        const QString postedPrefix = QStringLiteral("posted ");
        const bool posted = where.startsWith(postedPrefix);
        if (posted)
            where = where.mid(postedPrefix.size());
        const bool fromAListener =
            where.endsWith(QLatin1String("create")) || where == QLatin1String("reshape") ||
            where == QLatin1String("render") || where == QLatin1String("stop");
        if (fromAListener && !posted && ovtest::renderThread())
            QSKIP("listeners run on the render thread, and widgets go on the GUI thread only");
        QObject poster;            // outlives the widget, and drops a deletion still queued
        std::atomic<int> drawn{0}; // outlives the widget's counter
        Window host(new QWidget);
        QPointer<QObject> target = window ? static_cast<QObject*>(host.window.data())
                                          : static_cast<QObject*>(host.widget.data());
        const QString marker = QStringLiteral("deleting");
        int frames = 0;
        bool deleted = false; // the pointer is cleared only once the destructors are done
        const auto deleteTarget = [&] {
            if (deleted)
                return;
            deleted = true;
            journal.note(marker);
            delete target.data();
        };
        auto* a = new Probe(QStringLiteral("A"));
        auto* b = new Probe(QStringLiteral("B"));
        // Posted through a connection made here, so that the call's closure is
        // written on this thread: the toolkit's queue, which orders it, is
        // out of the race detector's sight.
        connect(this, &TeardownTest::deletionAsked, &poster, deleteTarget, Qt::QueuedConnection);
        const auto fromListener = [&](ov::OVRenderArea&) {
            if (posted)
                Q_EMIT deletionAsked();
            else
                deleteTarget();
        };
        if (where.endsWith(QLatin1String("create")))
            a->onCreate = fromListener;
        else if (where == QLatin1String("reshape"))
            a->onReshape = fromListener;
        else if (where == QLatin1String("render"))
            // Not the first frame, which may come inside show().
            a->onRender = [&](ov::OVRenderArea& area) {
                if (++frames == 3)
                    fromListener(area);
            };
        else if (where == QLatin1String("stop")) {
            a->onStop = fromListener;
            b->onRender = [&](ov::OVRenderArea& area) {
                if (++frames == 3)
                    area.stopRendering();
            };
        }
        connect(host.widget, &ov::OVWidget::finishedRendering, this, [&] {
            if (where == QLatin1String("finishedRendering"))
                deleteTarget();
        });
        connect(host.widget, &ov::OVWidget::wheelRotates, this, [&] { deleteTarget(); });
        KeyFilter filter([&] { deleteTarget(); });
        host.widget->installEventFilter(&filter);
        QPointer<QObject> surface = ovtest::eventTarget(*host.widget);
        if (where == QLatin1String("first create")) {
            // Created once the window is first shown.
            host.widget->addRenderListener(*a);
            host.widget->addRenderListener(*b);
            host.show();
        } else {
            // Added once the window is up and a first frame has taken up its
            // size, which the render thread draws after the exposure, and
            // created at a resize that the window system sends.
            host.widget->addRenderListener(*new FrameCount(drawn));
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(host.window));
            QVERIFY(ovtest::await([&] { return drawn > 0; }, 30000));
            host.widget->addRenderListener(*a);
            host.widget->addRenderListener(*b);
            host.window->windowHandle()->resize(260, 190);
        }
        QTRY_VERIFY(journal.has(QStringLiteral("B.render")) || target.isNull());

        if (where == QLatin1String("finishedRendering")) {
            host.widget->stopRendering();
        } else if (where == QLatin1String("wheelRotates")) {
            surface = ovtest::eventTarget(*host.widget);
            QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(surface, &wheel);
        } else if (where == QLatin1String("key filter")) {
            surface = ovtest::eventTarget(*host.widget);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
            QCoreApplication::sendEvent(surface, &press);
        } else if (where == QLatin1String("focus change")) {
            OV_SKIP_ON_WAYLAND("activate a window of its own");
            host.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(host.window));
            surface = ovtest::eventTarget(*host.widget);
            // The keyboard elsewhere, so that the click takes it back.
            host.window->setFocus();
            QObject guard;
            connect(qApp, &QApplication::focusChanged, &guard, [&] { deleteTarget(); });
            QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(surface, &click);
            QVERIFY(deleted);
        }
        QTRY_VERIFY(target.isNull());
        QTRY_VERIFY(host.widget.isNull());
        QTRY_VERIFY(surface.isNull()); // a surface left to go later goes too
        QCOMPARE(callsAfter(journal, marker), after);
    }

    // Every operation that changes state refuses a thread other than the
    // widget's and leaves everything as it was.
    void operationsRefuseOtherThreads_data() {
        QTest::addColumn<QString>("operation");
        for (const char* name :
             {"renderPeriodically", "stopRenderPeriodically", "addRenderListener",
              "deleteRenderListener", "deleteRenderListeners", "stopRendering", "setMousePointer",
              "setShowCursor", "setReleaseInputOnFocusLoss", "setStickyInput", "setFormat",
              "setExactPacing", "setPreciseClock", "setCreateOnNextFrame", "setFrameOnInput"})
            QTest::addRow("%s", name) << name;
    }

    void operationsRefuseOtherThreads() {
        QFETCH(QString, operation);
        Window host(new QWidget);
        ov::OVWidget& widget = *host.widget;
        ov::OVWidgetPrivate& d = ov::OVWidgetPrivate::of(widget);
        auto* listener = new Probe(QStringLiteral("A"));
        widget.addRenderListener(*listener);
        host.show();
        widget.renderPeriodically(0.25f);
        QTRY_VERIFY(journal.has(QStringLiteral("A.render")));
        journal.take();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
        d.inputKeyPress(press);
        const QPoint pointer = QCursor::pos();
        auto* stranger = new Probe(QStringLiteral("S"));

        const std::unique_ptr<ov::Exception> refused = onWorker([&] {
            if (operation == QLatin1String("renderPeriodically"))
                widget.renderPeriodically(0.01f);
            else if (operation == QLatin1String("stopRenderPeriodically"))
                widget.stopRenderPeriodically();
            else if (operation == QLatin1String("addRenderListener"))
                widget.addRenderListener(*stranger);
            else if (operation == QLatin1String("deleteRenderListener"))
                widget.deleteRenderListener(*listener);
            else if (operation == QLatin1String("deleteRenderListeners"))
                widget.deleteRenderListeners();
            else if (operation == QLatin1String("stopRendering"))
                widget.stopRendering();
            else if (operation == QLatin1String("setMousePointer"))
                widget.setMousePointer(5, 5);
            else if (operation == QLatin1String("setShowCursor"))
                widget.setShowCursor(false);
            else if (operation == QLatin1String("setStickyInput"))
                widget.setStickyInput(true);
            else if (operation == QLatin1String("setFormat"))
                widget.setFormat(QSurfaceFormat());
            else if (operation == QLatin1String("setExactPacing"))
                widget.setExactPacing(true);
            else if (operation == QLatin1String("setPreciseClock"))
                widget.setPreciseClock(true);
            else if (operation == QLatin1String("setCreateOnNextFrame"))
                widget.setCreateOnNextFrame(true);
            else if (operation == QLatin1String("setFrameOnInput"))
                widget.setFrameOnInput(true);
            else
                widget.setReleaseInputOnFocusLoss(true);
        });
        QVERIFY(refused);
        QCOMPARE(refused->getCode(), 3);
        QCOMPARE(
            QString::fromStdString(refused->getMessage()),
            QStringLiteral("OVWidget::%1 must be called on the widget's thread").arg(operation));

        QCOMPARE(d.renderInterval, 250);
        QVERIFY(!d.exactPacing);
        QVERIFY(!d.cycle.createsOnPaint());
        QVERIFY(!d.frameOnInput);
        QVERIFY(d.cycle.isRendering());
        QCOMPARE(d.cycle.listenerCount(), std::size_t(1));
        QCOMPARE(widget.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(QCursor::pos(), pointer);
        d.inputFocusLost();
        QVERIFY(widget.hasKey(Qt::Key_W)); // still held: the release was not switched on
        QVERIFY(!journal.has(QStringLiteral("A.stop")));
        QVERIFY(!journal.has(QStringLiteral("A.deleted")));
        delete stranger; // a refused listener stays the caller's
    }
};

OV_TEST_MAIN(TeardownTest)
#include "tst_teardown.moc"
