// The widget moved to another window while it renders: out of one layout into
// another top-level, and into a dock that floats. The toolkit may give the
// surface a new GL context; listeners keep their callbacks as they were.

#include "support/Compat.h"
#include "support/LeakCheck.h"
#include "support/SharedContextsMain.h"
#include "support/Probe.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>

using ovtest::Journal;
using ovtest::Probe;

namespace {

QOpenGLWidget* surfaceOf(QWidget& widget) {
    return qobject_cast<QOpenGLWidget*>(
        widget.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).first());
}

// What one listener saw of the GL contexts it was called in. Written where
// the frames are drawn, read by the test on the GUI thread.
struct Seen {
    std::atomic<int> creates{0}, reshapes{0}, renders{0};
    std::atomic<const QOpenGLContext*> lastContext{nullptr};
    // Compared, never followed: the context may be gone by then.
    std::atomic<const QOpenGLContextGroup*> lastGroup{nullptr};
    std::atomic<bool> onItsOwnThread{true};        // the context current is that thread's
    std::atomic<bool> depthTestInEveryFrame{true}; // set up by the surface's GL initialisation
    std::atomic<int> contexts{0};                  // changes of the context called in

    void attach(Probe& probe) {
        probe.onCreate = [this](ov::OVRenderArea&) {
            ++creates;
            note();
        };
        probe.onReshape = [this](ov::OVRenderArea&) {
            ++reshapes;
            note();
        };
        probe.onRender = [this](ov::OVRenderArea&) {
            ++renders;
            note();
            QOpenGLContext* context = QOpenGLContext::currentContext();
            if (!context || !context->functions()->glIsEnabled(GL_DEPTH_TEST))
                depthTestInEveryFrame = false;
        };
    }
    void note() {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (context != lastContext.exchange(context))
            ++contexts;
        lastGroup = context ? context->shareGroup() : nullptr;
        if (!context || context->thread() != QThread::currentThread())
            onItsOwnThread = false;
    }
};

// A listener written as docs/contract.md says for widgets that move: it makes its
// GL objects anew when the context generation changes, and so always finds
// them in the context it draws with.
class Rebuilder : public ov::OVRenderListener {
public:
    std::atomic<int> rebuilds{0};
    std::atomic<int> framesWithoutItsBuffer{0};

    void create(ov::OVRenderArea& area) override { build(area); }
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea& area) override {
        if (area.getContextGeneration() != generation) {
            // The old names died with the old context: nothing to delete.
            build(area);
            ++rebuilds;
        }
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        if (!gl->glIsBuffer(buffer))
            ++framesWithoutItsBuffer;
    }
    void stop(ov::OVRenderArea&) override {}

private:
    void build(ov::OVRenderArea& area) {
        generation = area.getContextGeneration();
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glGenBuffers(1, &buffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    unsigned long generation = 0;
    GLuint buffer = 0;
};

} // namespace

class ReparentTest : public QObject {
    Q_OBJECT

    Journal journal;

public:
    static bool sharedContexts;

private:
    // Frames go on, in the context the surface now has, with the depth test
    // that initialisation enables: the new context was checked and prepared.
    // On the render thread that is a context of its own, in the share group
    // of the toolkit's new one.
    void framesContinue(ov::OVWidget& widget, Seen& seen) {
        const int before = seen.renders;
        QTRY_VERIFY(seen.renders > before + 5);
        const QOpenGLContext* toolkit = surfaceOf(widget)->context();
        QVERIFY(toolkit);
        if (ovtest::renderThread()) {
            QVERIFY(seen.lastContext != toolkit);
            QCOMPARE(seen.lastGroup.load(), toolkit->shareGroup());
        } else {
            QCOMPARE(seen.lastContext.load(), toolkit);
        }
        QVERIFY(seen.onItsOwnThread);
        QVERIFY(seen.depthTestInEveryFrame);
        QCOMPARE(seen.creates.load(), 1);
    }

private Q_SLOTS:
    void init() { journal.start(); }

    void cleanup() { journal.verifyClean(); }

    void intoAnotherTopLevel() {
        QWidget first, second;
        auto* firstLayout = new QVBoxLayout(&first);
        auto* secondLayout = new QVBoxLayout(&second);
        ov::OVWidget* widget = ovtest::makeWidget();
        Seen seen;
        auto* probe = new Probe(QStringLiteral("A"));
        seen.attach(*probe);
        widget->addRenderListener(*probe);
        auto* rebuilder = new Rebuilder;
        widget->addRenderListener(*rebuilder);
        firstLayout->addWidget(widget);
        // Clear of the other suites' windows at the origin.
        first.setGeometry(850, 650, 300, 200);
        second.move(1200, 650);
        second.resize(300, 200); // the same size: a reshape is then only the move's
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        widget->renderPeriodically(0.005f);
        framesContinue(*widget, seen);

        for (int move = 0; move < 3; ++move) {
            const QOpenGLContext* before = surfaceOf(*widget)->context();
            const unsigned long generation = widget->getContextGeneration();
            const int rebuilds = rebuilder->rebuilds;
            int destroyed = 0;
            QObject scope; // the context may outlive this iteration
            connect(surfaceOf(*widget)->context(), &QOpenGLContext::aboutToBeDestroyed, &scope,
                    [&destroyed] { ++destroyed; });
            const int reshapes = seen.reshapes;
            QVBoxLayout* from = move % 2 == 0 ? firstLayout : secondLayout;
            QVBoxLayout* to = move % 2 == 0 ? secondLayout : firstLayout;
            from->removeWidget(widget);
            to->addWidget(widget);
            widget->show();
            framesContinue(*widget, seen);
            qInfo("move %d: context %s, old one destroyed %d times, reshapes +%d, %d contexts "
                  "seen",
                  move + 1, surfaceOf(*widget)->context() == before ? "kept" : "replaced",
                  destroyed, seen.reshapes - reshapes, seen.contexts.load());
            // With one context for the whole application the toolkit keeps it.
            if (sharedContexts)
                QCOMPARE(surfaceOf(*widget)->context(), before);
            QCOMPARE(widget->getContextGeneration() != generation, destroyed > 0);
            QCOMPARE(rebuilder->rebuilds - rebuilds, destroyed > 0 ? 1 : 0);
            QCOMPARE(rebuilder->framesWithoutItsBuffer.load(), 0);
        }
        QCOMPARE(journal.count(QStringLiteral("A.create")), 1);
        QCOMPARE(journal.count(QStringLiteral("A.stop")), 0);
        delete widget;
        QCOMPARE(journal.count(QStringLiteral("A.stop")), 1);
    }

    void intoAFloatingDock() {
        QMainWindow window;
        auto* dock = new QDockWidget(QStringLiteral("view"), &window);
        ov::OVWidget* widget = ovtest::makeWidget();
        Seen seen;
        auto* probe = new Probe(QStringLiteral("A"));
        seen.attach(*probe);
        widget->addRenderListener(*probe);
        dock->setWidget(widget);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        window.setCentralWidget(new QWidget);
        window.setGeometry(850, 650, 500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        widget->renderPeriodically(0.005f);
        framesContinue(*widget, seen);

        const QOpenGLContext* before = surfaceOf(*widget)->context();
        const unsigned long generation = widget->getContextGeneration();
        int destroyed = 0;
        QObject scope; // goes before `destroyed`
        connect(surfaceOf(*widget)->context(), &QOpenGLContext::aboutToBeDestroyed, &scope,
                [&destroyed] { ++destroyed; });
        dock->setFloating(true);
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        framesContinue(*widget, seen);
        QCOMPARE(widget->getContextGeneration() != generation, destroyed > 0);
        qInfo("floating: context %s",
              surfaceOf(*widget)->context() == before ? "kept" : "replaced");
        if (sharedContexts)
            QCOMPARE(surfaceOf(*widget)->context(), before);
        dock->setFloating(false);
        framesContinue(*widget, seen);
        QCOMPARE(journal.count(QStringLiteral("A.create")), 1);
    }

    // The window that held the widget goes away after the move.
    void oldWindowDestroyedAfterTheMove() {
        auto* first = new QWidget;
        auto* firstLayout = new QVBoxLayout(first);
        QWidget second;
        auto* secondLayout = new QVBoxLayout(&second);
        ov::OVWidget* widget = ovtest::makeWidget();
        Seen seen;
        auto* probe = new Probe(QStringLiteral("A"));
        seen.attach(*probe);
        widget->addRenderListener(*probe);
        firstLayout->addWidget(widget);
        first->setGeometry(850, 650, 300, 200);
        second.setGeometry(1200, 650, 300, 200);
        first->show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        widget->renderPeriodically(0.005f);
        framesContinue(*widget, seen);
        firstLayout->removeWidget(widget);
        secondLayout->addWidget(widget);
        widget->show();
        delete first;
        framesContinue(*widget, seen);
    }
};

bool ReparentTest::sharedContexts = false;

int main(int argc, char** argv) {
    return ovtest::sharedContextsMain<ReparentTest>(argc, argv);
}
#include "tst_reparent.moc"
