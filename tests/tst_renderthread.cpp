// The render thread: which thread runs what, the snapshot a frame reads, and
// what a host may rely on when it changes the listeners or goes.

#include "support/Await.h"
#include "support/LeakCheck.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Kind = ov::OVWidget::SurfaceKind;

// Where each callback ran, and whether the widget's context was current
// there; written on the render thread, read once the test has waited for it.
struct Calls {
    QMutex lock;
    QThread* create = nullptr;
    QThread* reshape = nullptr;
    QThread* render = nullptr;
    QThread* stop = nullptr;
    QThread* destroyed = nullptr;
    bool contextEverywhere = true;
    std::atomic<int> renders{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> gone{false};

    void note(QThread*& slot) {
        QMutexLocker hold(&lock);
        slot = QThread::currentThread();
        const QOpenGLContext* context = QOpenGLContext::currentContext();
        if (!context || context->thread() != slot)
            contextEverywhere = false;
    }
    QThread* read(QThread* const& slot) {
        QMutexLocker hold(&lock);
        return slot;
    }
};

class Recorder : public ov::OVRenderListener {
public:
    explicit Recorder(Calls& calls) : calls(calls) {}
    ~Recorder() override {
        QMutexLocker hold(&calls.lock);
        calls.destroyed = QThread::currentThread();
        calls.gone = true;
    }
    void create(ov::OVRenderArea&) override { calls.note(calls.create); }
    void reshape(ov::OVRenderArea&) override { calls.note(calls.reshape); }
    void render(ov::OVRenderArea& area) override {
        calls.note(calls.render);
        ++calls.renders;
        if (onRender)
            onRender(area);
    }
    void stop(ov::OVRenderArea&) override {
        calls.note(calls.stop);
        calls.stopped = true;
    }

    std::function<void(ov::OVRenderArea&)> onRender;

private:
    Calls& calls;
};

// A threaded native view in a window of its own.
struct View {
    QWidget* window = new QWidget;
    ov::OVWidget* widget;
    Calls calls;
    Recorder* recorder;

    // made: the view, when the test makes its own.
    explicit View(ov::OVWidget* made = nullptr) {
        auto* layout = new QHBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        widget = made ? made : new ov::OVWidget(ovtest::surfaceKind());
        widget->setRenderThread(true);
        recorder = new Recorder(calls);
        widget->addRenderListener(*recorder);
        layout->addWidget(widget);
        window->resize(300, 200);
    }
    ~View() { delete window; }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    bool start() {
        window->show();
        return QTest::qWaitForWindowExposed(window) &&
               ovtest::await([&] { return calls.renders > 0; }, 30000);
    }
};

void burn(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
    }
}

struct Thrown {};

// The kernel's id of the calling thread, and whether that thread still runs.
long threadId() {
    return syscall(SYS_gettid);
}

bool threadRuns(long id) {
    return QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(id));
}

// A host's view that reads the pointer its own way, noting a call from
// another thread than its own.
class OverridingView : public ov::OVWidget {
public:
    OverridingView() : OVWidget(ovtest::surfaceKind()) {}
    int getMouseX() const override { return noted(OVWidget::getMouseX()); }
    int getMouseY() const override { return noted(OVWidget::getMouseY()); }

    mutable std::atomic<bool> calledElsewhere{false};

private:
    int noted(int value) const {
        if (QThread::currentThread() != thread())
            calledElsewhere = true;
        return value;
    }
};

} // namespace

class RenderThreadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            QSKIP("no render thread on Wayland");
    }

    void refusals_data() {
        QTest::addColumn<QString>("when");
        QTest::addRow("surface exists") << "surface exists";
        QTest::addRow("other thread") << "other thread";
    }

    // Refused with code 3, and the widget keeps rendering as it was.
    void refusals() {
        QFETCH(QString, when);
        ov::OVWidget widget(ovtest::surfaceKind());
        Calls calls;
        widget.addRenderListener(*new Recorder(calls));
        widget.resize(200, 150);
        if (when == QLatin1String("surface exists")) {
            widget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&widget));
            QVERIFY(ovtest::await([&] { return calls.renders > 0; }, 30000));
        }
        int code = 0;
        std::string message;
        const auto attempt = [&] {
            try {
                widget.setRenderThread(true);
            } catch (const ov::Exception& e) {
                code = e.getCode();
                message = e.getMessage();
            }
        };
        if (when == QLatin1String("other thread"))
            std::thread(attempt).join();
        else
            attempt();
        QCOMPARE(code, 3);
        QVERIFY(!widget.renderThread());
        if (when == QLatin1String("surface exists"))
            QCOMPARE(message, std::string("OVWidget::setRenderThread: the render thread is "
                                          "fixed once the surface exists"));
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(ovtest::await([&] { return calls.renders > 0; }, 30000));
        QCOMPARE(calls.read(calls.render), QThread::currentThread());
    }

    // Every callback on one thread that is not the GUI thread, with the
    // context current there; two views share that thread.
    void callbacksRunOnOneRenderThread() {
        View first, second;
        first.widget->renderPeriodically(0.005f);
        second.widget->renderPeriodically(0.0f);
        QVERIFY(first.start());
        QVERIFY(second.start());
        QThread* renderThread = first.calls.read(first.calls.render);
        QVERIFY(renderThread && renderThread != QThread::currentThread());
        QCOMPARE(first.calls.read(first.calls.create), renderThread);
        QCOMPARE(first.calls.read(first.calls.reshape), renderThread);
        QCOMPARE(second.calls.read(second.calls.render), renderThread);
        QVERIFY(first.widget->renderThread());
        QVERIFY(first.widget->format().majorVersion() >= 4);

        bool finishedOnGui = false;
        connect(first.widget, &ov::OVWidget::finishedRendering, this,
                [&] { finishedOnGui = QThread::currentThread() == qApp->thread(); });
        first.widget->stopRendering();
        QVERIFY(first.calls.stopped);
        QCOMPARE(first.calls.read(first.calls.stop), renderThread);
        QVERIFY(ovtest::await([&] { return finishedOnGui; }, 10000));
        // The other view goes on.
        const int before = second.calls.renders;
        QVERIFY(ovtest::await([&] { return second.calls.renders > before + 3; }, 30000));
        delete second.widget;
        QVERIFY(second.calls.gone);
        QCOMPARE(second.calls.read(second.calls.destroyed), renderThread);
        QVERIFY(first.calls.contextEverywhere);
        QVERIFY(second.calls.contextEverywhere);
    }

    // The thread starts with the first threaded view and is joined with the
    // last, so none of the library's threads outlives the views into the
    // program's exit.
    void theThreadEndsWithTheLastView() {
        auto first = std::make_unique<View>();
        auto second = std::make_unique<View>();
        std::atomic<long> renderThread{0};
        first->recorder->onRender = [&](ov::OVRenderArea&) { renderThread = threadId(); };
        QVERIFY(first->start());
        QVERIFY(second->start());
        QVERIFY(renderThread != 0 && renderThread != threadId());
        second.reset();
        const int before = first->calls.renders;
        first->widget->requestFrame();
        QVERIFY(ovtest::await([&] { return first->calls.renders > before; }, 30000));
        QVERIFY(threadRuns(renderThread));
        first.reset();
        // Joined: only the kernel's end of the thread may still be under way.
        QVERIFY(ovtest::await([&] { return !threadRuns(renderThread); }, 5000));
    }

    // Switched off again before the first showing, the widget renders on the
    // GUI thread, paced there.
    void switchedOffBeforeShowing() {
        ov::OVWidget widget(ovtest::surfaceKind());
        Calls calls;
        widget.addRenderListener(*new Recorder(calls));
        widget.setRenderThread(true);
        widget.renderPeriodically(0.005f);
        widget.setRenderThread(false);
        QVERIFY(!widget.renderThread());
        widget.resize(200, 150);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(ovtest::await([&] { return calls.renders > 5; }, 30000));
        QCOMPARE(calls.read(calls.create), QThread::currentThread());
        QCOMPARE(calls.read(calls.render), QThread::currentThread());
    }

    // A host's thread asks for frames while the GUI thread switches the
    // render thread on and off before the first showing: every request goes
    // to the frames' thread as it is then, none to one that has gone, and
    // once shown they draw frames on the render thread.
    void requestsFromAnotherThreadMeetTheSwitch() {
        ov::OVWidget widget(ovtest::surfaceKind());
        Calls calls;
        widget.addRenderListener(*new Recorder(calls));
        std::atomic<bool> asking{true};
        std::thread host([&] {
            while (asking)
                widget.requestFrame();
        });
        const auto joined = qScopeGuard([&] {
            asking = false;
            host.join();
        });
        for (int i = 0; i < 40; ++i) {
            widget.setRenderThread(i % 2 == 0);
            QCoreApplication::processEvents();
        }
        widget.setRenderThread(true);
        widget.resize(200, 150);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(ovtest::await([&] { return calls.renders > 0; }, 30000));
        // Not paced: only the requests draw more.
        const int shown = calls.renders;
        QVERIFY(ovtest::await([&] { return calls.renders > shown + 5; }, 30000));
        QVERIFY(calls.read(calls.render) != QThread::currentThread());
    }

    // A threaded view and one of the GUI thread in one window: each renders on
    // its own thread, in its own context.
    void besideAGuiThreadView() {
        View view;
        auto* guiView = new ov::OVWidget(ovtest::surfaceKind());
        Calls guiCalls;
        guiView->addRenderListener(*new Recorder(guiCalls));
        view.window->layout()->addWidget(guiView);
        view.widget->renderPeriodically(0.005f);
        guiView->renderPeriodically(0.005f);
        QVERIFY(view.start());
        QVERIFY(
            ovtest::await([&] { return guiCalls.renders > 5 && view.calls.renders > 5; }, 30000));
        QCOMPARE(guiCalls.read(guiCalls.render), QThread::currentThread());
        QVERIFY(view.calls.read(view.calls.render) != QThread::currentThread());
        QVERIFY(guiCalls.contextEverywhere);
        QVERIFY(view.calls.contextEverywhere);
    }

    // A long frame holds the render thread, not the GUI's timers.
    void guiStaysLiveDuringLongFrames() {
        View view;
        std::atomic<bool> inFrame{false};
        view.recorder->onRender = [&](ov::OVRenderArea&) {
            inFrame = true;
            burn(30);
            inFrame = false;
        };
        view.widget->renderPeriodically(0.0f);
        QVERIFY(view.start());
        int beatsInFrame = 0;
        QTimer heartbeat;
        connect(&heartbeat, &QTimer::timeout, this, [&] { beatsInFrame += inFrame ? 1 : 0; });
        heartbeat.start(10);
        QVERIFY(ovtest::await([&] { return beatsInFrame >= 5; }, 30000));
    }

    // Paced on the render thread: frames start while a slot holds the GUI
    // thread.
    void framesGoOnWhileTheGuiIsBusy() {
        View view;
        std::atomic<bool> guiBusy{false};
        std::atomic<int> duringBusy{0};
        view.recorder->onRender = [&](ov::OVRenderArea&) { duringBusy += guiBusy ? 1 : 0; };
        view.widget->setExactPacing(true);
        view.widget->renderPeriodically(1.0f / 60.0f);
        QVERIFY(view.start());
        for (int attempt = 0; attempt < 20 && duringBusy < 3; ++attempt) {
            guiBusy = true;
            burn(300);
            guiBusy = false;
            QCoreApplication::processEvents();
        }
        QVERIFY2(duringBusy >= 3, qPrintable(QString::number(duringBusy.load())));
    }

    // A resize reaches the listeners on the render thread, and every query
    // of a frame agrees with the reshape before it.
    void aResizeReachesTheRenderThread() {
        View view;
        QMutex lock;
        QSize reshaped, rendered, renderedDevice;
        double ratio = 0.0;
        view.recorder->onRender = [&](ov::OVRenderArea& area) {
            QMutexLocker hold(&lock);
            rendered = QSize(area.getWidth(), area.getHeight());
            renderedDevice = QSize(area.getFramebufferWidth(), area.getFramebufferHeight());
            ratio = area.getDevicePixelRatio();
        };
        struct Reshapes : ov::OVRenderListener {
            QMutex& lock;
            QSize& size;
            Reshapes(QMutex& lock, QSize& size) : lock(lock), size(size) {}
            void create(ov::OVRenderArea&) override {}
            void reshape(ov::OVRenderArea& area) override {
                QMutexLocker hold(&lock);
                size = QSize(area.getWidth(), area.getHeight());
            }
            void render(ov::OVRenderArea&) override {}
            void stop(ov::OVRenderArea&) override {}
        };
        view.widget->addRenderListener(*new Reshapes(lock, reshaped));
        view.widget->renderPeriodically(0.005f);
        QVERIFY(view.start());
        view.window->resize(420, 260);
        const auto settled = [&] {
            QMutexLocker hold(&lock);
            return reshaped == QSize(420, 260) && rendered == reshaped;
        };
        QVERIFY(ovtest::await(settled, 30000));
        QMutexLocker hold(&lock);
        QCOMPARE(renderedDevice, rendered * ratio);
    }

    // A frame reads one snapshot of the input, taken at its start, while the
    // host on the GUI thread reads the input as it stands and the clock of the
    // last frame that is over; the next frame sees the new input.
    void aFrameReadsOneSnapshot() {
        View view;
        // 1: armed; 2: a frame waits; 3: pressed; 4: that frame is over; 5: the next one too
        std::atomic<int> phase{0};
        std::atomic<bool> before{true}, after{true}, nextSees{false};
        std::atomic<double> previousTime{-1.0}, previousDelta{-1.0}, heldTime{-1.0};
        double lastTime = -1.0, lastDelta = -1.0; // the render thread's own
        view.recorder->onRender = [&](ov::OVRenderArea& area) {
            if (phase == 1) {
                previousTime = lastTime;
                previousDelta = lastDelta;
                heldTime = area.getTime();
                before = area.hasKey(Qt::Key_A);
                phase = 2;
                QElapsedTimer waited;
                waited.start();
                while (phase == 2 && waited.elapsed() < 10000)
                    QThread::yieldCurrentThread();
                after = area.hasKey(Qt::Key_A);
                phase = 4;
            } else if (phase == 4) {
                nextSees = area.hasKey(Qt::Key_A);
                phase = 5;
            }
            lastTime = area.getTime();
            lastDelta = area.getDeltaTime();
            burn(2); // the clock counts milliseconds: no two frames start at one time
        };
        view.widget->renderPeriodically(0.0f);
        QVERIFY(view.start());
        QObject* target = ovtest::eventTarget(*view.widget);
        QVERIFY(target);
        phase = 1;
        QVERIFY(ovtest::await([&] { return phase == 2; }, 30000));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(target, &press);
        const bool hostSees = view.widget->hasKey(Qt::Key_A);
        const double hostTime = view.widget->getTime();
        const double hostDelta = view.widget->getDeltaTime();
        phase = 3;
        QVERIFY(ovtest::await([&] { return phase == 5; }, 30000));
        QVERIFY(!before);
        QVERIFY(!after);
        QVERIFY(nextSees);
        QVERIFY(hostSees);
        QVERIFY(previousTime >= 0.0);
        QVERIFY(heldTime > previousTime);
        QCOMPARE(hostTime, previousTime.load());
        QCOMPARE(hostDelta, previousDelta.load());
    }

    void deletionWaitsForTheListener_data() {
        QTest::addColumn<QString>("how");
        QTest::addRow("deleteRenderListener") << "deleteRenderListener";
        QTest::addRow("deleteRenderListeners") << "deleteRenderListeners";
        QTest::addRow("widget deleted") << "widget deleted";
        QTest::addRow("window deleted") << "window deleted";
        QTest::addRow("window closed, then widget deleted") << "window closed";
    }

    // Once the call returns, the listener has had its stop and been deleted
    // on the render thread, though a frame was under way when it was made.
    void deletionWaitsForTheListener() {
        QFETCH(QString, how);
        auto view = std::make_unique<View>();
        std::atomic<bool> inFrame{false};
        view->recorder->onRender = [&](ov::OVRenderArea&) {
            inFrame = true;
            burn(20);
            inFrame = false;
        };
        view->widget->renderPeriodically(0.0f);
        QVERIFY(view->start());
        QVERIFY(ovtest::await([&] { return inFrame.load(); }, 30000));
        QThread* renderThread = view->calls.read(view->calls.render);
        if (how == QLatin1String("deleteRenderListener")) {
            view->widget->deleteRenderListener(*view->recorder);
        } else if (how == QLatin1String("deleteRenderListeners")) {
            view->widget->deleteRenderListeners();
        } else if (how == QLatin1String("widget deleted")) {
            delete view->widget;
        } else if (how == QLatin1String("window deleted")) {
            delete std::exchange(view->window, nullptr);
        } else {
            view->window->close();
            delete view->widget;
        }
        QVERIFY(view->calls.stopped);
        QVERIFY(view->calls.gone);
        QCOMPARE(view->calls.read(view->calls.stop), renderThread);
        QCOMPARE(view->calls.read(view->calls.destroyed), renderThread);
    }

    // Mouse-look from the render thread: the delta is measured there, the
    // pointer is moved back to the target by the GUI thread.
    void mouseLookFromTheRenderThread() {
        View view;
        std::atomic<bool> look{false};
        std::atomic<bool> sawDelta{false};
        view.recorder->onRender = [&](ov::OVRenderArea& area) {
            if (!look)
                return;
            area.setMousePointer(100, 80);
            if (area.getMouseDeltaX() > 0.0)
                sawDelta = true;
        };
        view.widget->renderPeriodically(0.005f);
        QVERIFY(view.start());
        ov::OVWidget& widget = *view.widget;
        const QPoint target = widget.mapToGlobal(QPoint(100, widget.height() - 1 - 80));
        look = true;
        QVERIFY(ovtest::await([&] { return QCursor::pos() == target; }, 10000));
        // Until the frames see it there: a move that a frame posted before
        // would undo the user's below.
        QVERIFY(ovtest::await([&] { return widget.getMouseX() == 100 && widget.getMouseY() == 80; },
                              10000));
        const int seenFrom = view.calls.renders;
        QVERIFY(ovtest::await([&] { return view.calls.renders > seenFrom + 2; }, 10000));
        // The user moves it right; the next frames see how far.
        QCursor::setPos(target + QPoint(40, 0));
        QVERIFY(ovtest::await([&] { return sawDelta.load(); }, 10000));
        QVERIFY(ovtest::await([&] { return QCursor::pos() == target; }, 10000));
    }

    // A grab draws a frame on the render thread and reads it there; the
    // swaps are announced on the GUI thread.
    void grabAndFrameSwapped() {
        View view;
        view.recorder->onRender = [](ov::OVRenderArea&) {
            QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        };
        int swapsOnGui = 0, swapsElsewhere = 0;
        connect(view.widget, &ov::OVWidget::frameSwapped, this, [&] {
            ++(QThread::currentThread() == qApp->thread() ? swapsOnGui : swapsElsewhere);
        });
        QVERIFY(view.start());
        const QImage frame = view.widget->grabFramebuffer();
        QVERIFY(!frame.isNull());
        QCOMPARE(frame.size(), view.widget->size() * view.widget->devicePixelRatioF());
        QCOMPARE(frame.pixelColor(frame.rect().center()), QColor(0, 255, 0));
        QVERIFY(ovtest::await([&] { return swapsOnGui > 0; }, 10000));
        QCOMPARE(swapsElsewhere, 0);
    }

    void anExceptionLeavesTheGuiEventLoop_data() {
        QTest::addColumn<bool>("grab");
        QTest::addRow("a frame of the timer") << false;
        QTest::addRow("the frame of a window grab") << true;
    }

    // Thrown on the render thread, caught around the GUI thread's event
    // loop, never out of the toolkit's grab; the frames go on, as without
    // the thread.
    void anExceptionLeavesTheGuiEventLoop() {
        QFETCH(bool, grab);
        View view;
        std::atomic<bool> armed{false};
        view.recorder->onRender = [&](ov::OVRenderArea&) {
            if (armed.exchange(false))
                throw Thrown();
        };
        if (!grab)
            view.widget->renderPeriodically(0.005f);
        QVERIFY(view.start());
        armed = true;
        if (grab) {
            bool thrownByGrab = false;
            try {
                (void)view.window->grab();
            } catch (const Thrown&) {
                thrownByGrab = true;
            }
            QVERIFY(!thrownByGrab);
            QVERIFY(!armed);
        }
        bool caught = false;
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        try {
            loop.exec();
        } catch (const Thrown&) {
            caught = true;
        }
        QVERIFY(caught);
        if (grab)
            return;
        const int before = view.calls.renders;
        QVERIFY(ovtest::await([&] { return view.calls.renders > before + 3; }, 30000));
    }

    // The render thread reaches the view's own queries only: a subclass's
    // destructor may be under way while a frame still runs.
    void overridesStayOnTheGuiThread() {
        auto* made = new OverridingView;
        View view(made);
        view.recorder->onRender = [](ov::OVRenderArea& area) {
            (void)area.getMouseX();
            (void)area.getMouseY();
            area.setMousePointer(50, 40);
        };
        view.widget->renderPeriodically(0.005f);
        QVERIFY(view.start());
        const int before = view.calls.renders;
        QVERIFY(ovtest::await([&] { return view.calls.renders > before + 5; }, 30000));
        QVERIFY(!made->calledElsewhere);
        (void)made->getMouseX();
        QVERIFY(!made->calledElsewhere);
    }

    // The host's move of the pointer holds, also over a listener's move that
    // is still on its way to the GUI thread.
    void aHostsPointerMoveOutlastsAListenersOnItsWay() {
        View view;
        std::atomic<int> step{0};
        view.recorder->onRender = [&](ov::OVRenderArea& area) {
            if (step == 1) {
                area.setMousePointer(100, 80);
                step = 2;
            }
        };
        view.widget->renderPeriodically(0.005f);
        QVERIFY(view.start());
        ov::OVWidget& widget = *view.widget;
        QCursor::setPos(widget.mapToGlobal(QPoint(10, 10)));
        QTRY_COMPARE(QPoint(widget.getMouseX(), widget.getMouseY()),
                     QPoint(10, widget.height() - 11));
        step = 1;
        // No event of the GUI thread's meanwhile: the listener's move waits.
        QElapsedTimer waited;
        waited.start();
        while (step != 2 && waited.elapsed() < 10000)
            std::this_thread::yield();
        QCOMPARE(step.load(), 2);
        QThread::msleep(20); // past the 10 ms a warp waits for the next
        widget.setMousePointer(40, 30);
        const QPoint target = widget.mapToGlobal(QPoint(40, widget.height() - 1 - 30));
        QCOMPARE(QCursor::pos(), target);
        QTest::qWait(50);
        QCOMPARE(QCursor::pos(), target);
    }

    // A listener's calls that the toolkit must carry out on the GUI thread.
    void listenerCallsReachTheGuiThread() {
        View view;
        std::atomic<int> step{0};
        view.recorder->onRender = [&](ov::OVRenderArea& area) {
            if (step == 1) {
                area.setShowCursor(false);
                step = 2;
            } else if (step == 3) {
                area.requestFrame();
                area.stopRendering();
                step = 4;
            }
        };
        view.widget->renderPeriodically(0.005f);
        QVERIFY(view.start());
        step = 1;
        // The cursor may change before the listener's call has returned. It
        // is hidden over the surface, the host's left on the view.
        QWidget* surface = ovtest::surfaceOf(*view.widget);
        QVERIFY(surface);
        QVERIFY(ovtest::await(
            [&] { return surface->cursor().shape() == Qt::BlankCursor && step == 2; }, 10000));
        bool finished = false;
        connect(view.widget, &ov::OVWidget::finishedRendering, this, [&] { finished = true; });
        step = 3;
        QVERIFY(ovtest::await([&] { return finished; }, 10000));
        QVERIFY(view.calls.stopped);
    }

    // The stop of a listener comes after what it asked of the GUI thread
    // before it: the host's slot of finishedRendering sees the relative mode
    // held, and what it changes then stays.
    void finishedRenderingAfterTheCallsMadeBefore() {
        View view;
        std::atomic<int> step{0};
        view.recorder->onRender = [&](ov::OVRenderArea& area) {
            if (step != 1)
                return;
            step = 2;
            area.setRelativeMouse(true);
            area.stopRendering();
        };
        ov::OVWidget* widget = view.widget;
        Qt::CursorShape seen = Qt::ArrowCursor;
        bool finished = false;
        connect(widget, &ov::OVWidget::finishedRendering, this, [&] {
            seen = ovtest::surfaceOf(*widget)->cursor().shape();
            finished = true;
            widget->setRelativeMouse(false);
        });
        QVERIFY(view.start());
        step = 1;
        widget->requestFrame();
        QVERIFY(ovtest::await([&] { return finished; }, 30000));
        QCOMPARE(seen, Qt::BlankCursor);
        QCoreApplication::processEvents();
        QCOMPARE(ovtest::surfaceOf(*widget)->cursor().shape(), Qt::ArrowCursor);
    }

    // A listener's pacing calls, which the GUI thread carries out: none is
    // refused, the GUI thread is not held by them while the frame runs, and
    // they take effect once it has ended, in the order made.
    void aListenersPacingCallsTakeEffectAfterItsFrame_data() {
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("running"); // afterwards
        QTest::addRow("stopRenderPeriodically") << QStringList{"stop"} << false;
        QTest::addRow("renderPeriodically") << QStringList{"start"} << true;
        QTest::addRow("setExactPacing, renderPeriodically")
            << QStringList{"exact", "start"} << true;
        QTest::addRow("stop, then start") << QStringList{"stop", "start"} << true;
        QTest::addRow("start, then stop") << QStringList{"start", "stop"} << false;
    }

    void aListenersPacingCallsTakeEffectAfterItsFrame() {
        QFETCH(QStringList, calls);
        QFETCH(bool, running);
        View view, fence;
        std::atomic<int> step{0}, guiTicks{0}, callFrame{0};
        std::atomic<bool> refused{false}, guiHeld{false};
        ov::OVWidget* widget = view.widget;
        view.recorder->onRender = [&](ov::OVRenderArea&) {
            if (step != 1)
                return;
            try {
                for (const QString& call : calls)
                    if (call == QLatin1String("stop"))
                        widget->stopRenderPeriodically();
                    else if (call == QLatin1String("start"))
                        widget->renderPeriodically(0.005f);
                    else
                        widget->setExactPacing(true);
            } catch (const ov::Exception&) {
                refused = true;
            }
            // The GUI thread goes on meanwhile.
            QElapsedTimer waited;
            waited.start();
            const int before = guiTicks;
            while (guiTicks < before + 2 && waited.elapsed() < 10000)
                std::this_thread::yield();
            guiHeld = guiTicks < before + 2;
            callFrame = view.calls.renders.load();
            step = 2;
        };
        const bool startsRunning = calls.first() == QLatin1String("stop");
        if (startsRunning)
            view.widget->renderPeriodically(0.005f);
        QVERIFY(view.start());
        QVERIFY(fence.start());
        QTimer heartbeat;
        connect(&heartbeat, &QTimer::timeout, this, [&] { ++guiTicks; });
        heartbeat.start(5);
        step = 1;
        if (!startsRunning)
            view.widget->requestFrame();
        QVERIFY(ovtest::await([&] { return step == 2; }, 30000));
        QVERIFY(!refused);
        QVERIFY(!guiHeld);
        if (running) {
            QVERIFY(ovtest::await([&] { return view.calls.renders >= callFrame + 5; }, 30000));
            return;
        }
        // Frames of the fence, on the same thread and timer, as the clock:
        // the view's frames end within ten of them once the stop is made.
        fence.widget->renderPeriodically(0.005f);
        int settled = -1;
        for (int round = 0; round < 30 && settled != view.calls.renders; ++round) {
            settled = view.calls.renders;
            const int fenced = fence.calls.renders;
            QVERIFY(ovtest::await([&] { return fence.calls.renders >= fenced + 10; }, 30000));
        }
        QCOMPARE(view.calls.renders.load(), settled);
    }
};

OV_TEST_MAIN(RenderThreadTest)
#include "tst_renderthread.moc"
