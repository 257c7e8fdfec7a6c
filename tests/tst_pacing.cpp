// Exact pacing and frames on request, as a host uses them.

#include "support/Await.h"
#include "support/GuiCall.h"
#include "support/LeakCheck.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QScreen>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Notes the exposes of a window: the window system may send one late, after
// the first frames, and the frame it asks for is the toolkit's, not one of
// the requests'. Counts the toolkit's paints of a widget surface too. The
// frames read it on the thread that draws them.
class ExposeWatch : public QObject {
public:
    std::atomic<bool> exposed{false};
    std::atomic<int> paints{0};
    std::atomic<int> paintsAtFrame{0}; // at the start of the last frame

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose)
            exposed = true;
        else if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The frames of one widget: written where they are drawn, read by the test
// on the GUI thread.
class FrameLog {
public:
    // frameTime: the frame's own clock at its start, in seconds.
    void add(qint64 start, int mark, bool afterExpose, double frameTime) {
        const std::lock_guard<std::mutex> hold(lock);
        starts.push_back(start);
        frameTimes.push_back(frameTime);
        marks.push_back(mark);
        exposed.push_back(afterExpose);
    }

    std::size_t size() const {
        const std::lock_guard<std::mutex> hold(lock);
        return starts.size();
    }

    qint64 lastStart() const {
        const std::lock_guard<std::mutex> hold(lock);
        return starts.empty() ? -1 : starts.back();
    }

    int lastMark() const {
        const std::lock_guard<std::mutex> hold(lock);
        return marks.empty() ? -1 : marks.back();
    }

    // Frames started in [from, from + span).
    int framesIn(qint64 from, qint64 span) const {
        const std::lock_guard<std::mutex> hold(lock);
        return int(std::count_if(starts.begin(), starts.end(),
                                 [&](qint64 t) { return t >= from && t < from + span; }));
    }

    // The shortest time from one frame's start to the next's, in [from,
    // from + span), leaving out frames that an expose asked for. By the
    // frames' own clock: a loaded machine may hold a frame between its start
    // and the listener's call, which brings that call nearer the next one.
    qint64 shortestIntervalIn(qint64 from, qint64 span) const {
        const std::lock_guard<std::mutex> hold(lock);
        qint64 shortest = span;
        for (std::size_t i = 1; i < starts.size(); ++i)
            if (starts[i - 1] >= from && starts[i] < from + span && !exposed[i])
                shortest = std::min(
                    shortest, qint64(std::llround((frameTimes[i] - frameTimes[i - 1]) * 1e9)));
        return shortest;
    }

    bool afterExpose(std::size_t frame) const {
        const std::lock_guard<std::mutex> hold(lock);
        return exposed.at(frame);
    }

    int framesMarked(int which) const {
        const std::lock_guard<std::mutex> hold(lock);
        return int(std::count(marks.begin(), marks.end(), which));
    }

    // Frames marked `which` past the first `asked` that no expose asked for.
    int unaskedFrames(int which, int asked) const {
        const std::lock_guard<std::mutex> hold(lock);
        int seen = 0, unasked = 0;
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (marks[i] == which && seen++ >= asked && !exposed[i])
                ++unasked;
        return unasked;
    }

private:
    mutable std::mutex lock;
    std::vector<qint64> starts;
    std::vector<double> frameTimes;
    std::vector<int> marks;
    std::vector<bool> exposed;
};

// The test's action in a frame, set on the GUI thread while frames may be
// under way.
class RenderHook {
public:
    void set(std::function<void(ov::OVRenderArea&)> action) {
        const std::lock_guard<std::mutex> hold(lock);
        this->action = std::move(action);
    }

    void operator()(ov::OVRenderArea& area) {
        std::function<void(ov::OVRenderArea&)> now;
        {
            const std::lock_guard<std::mutex> hold(lock);
            now = action;
        }
        // Unlocked: the action may read the logs, or turn the event loop.
        if (now)
            now(area);
    }

private:
    std::mutex lock;
    std::function<void(ov::OVRenderArea&)> action;
};

// Notes the start of every frame, the mark the test set for it and whether
// an expose came since the frame before; then runs the test's action.
class Recorder : public ov::OVRenderListener {
public:
    Recorder(FrameLog& log, const std::atomic<int>& mark, const QElapsedTimer& clock,
             ExposeWatch& watch, RenderHook& onRender)
        : log(log), mark(mark), clock(clock), watch(watch), onRender(onRender) {}
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea& area) override {
        log.add(clock.nsecsElapsed(), mark, watch.exposed.exchange(false), area.getTime());
        watch.paintsAtFrame = watch.paints.load();
        onRender(area);
    }
    void stop(ov::OVRenderArea&) override {}

private:
    FrameLog& log;
    const std::atomic<int>& mark;
    const QElapsedTimer& clock;
    ExposeWatch& watch;
    RenderHook& onRender;
};

// Two widgets side by side: the one under test, and one whose frames fence
// the toolkit's paints.
struct Pair {
    QElapsedTimer clock;
    std::atomic<int> mark{0};
    FrameLog log, fenceLog;
    ExposeWatch watch, fenceWatch;
    RenderHook onRender, onFenceRender;
    std::atomic<bool> holding{false}, held{false};
    QWidget window;
    ov::OVWidget* widget;
    ov::OVWidget* fence;

    Pair() {
        clock.start();
        auto* layout = new QHBoxLayout(&window);
        widget = new ovtest::Widget;
        fence = new ovtest::Widget;
        widget->addRenderListener(*new Recorder(log, mark, clock, watch, onRender));
        fence->addRenderListener(*new Recorder(fenceLog, mark, clock, fenceWatch, onFenceRender));
        layout->addWidget(widget);
        layout->addWidget(fence);
        window.resize(400, 200);
        window.show();
    }

    // A frame held on the render thread ends before the widgets go.
    ~Pair() { holding = false; }

    // Shown, with a first frame of both, and the exposes watched from then.
    bool settle() {
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.windowHandle()->installEventFilter(&watch);
        ovtest::eventTarget(*widget)->installEventFilter(&watch);
        if (!ovtest::await([&] { return log.size() > 0 && fenceLog.size() > 0; }, 30000))
            return false;
        // A frame that an expose before the watch asked for, still on its
        // way, comes before a frame of the fence asked for now.
        const std::size_t fenced = fenceLog.size();
        fence->requestFrame();
        return ovtest::await([&] { return fenceLog.size() > fenced; }, 30000);
    }

    // A frame of the fence asked for now comes after any frame that the
    // widget's requests so far would still give.
    bool fenceFrame() {
        fence->requestFrame();
        return ovtest::await([&] { return fenceLog.lastMark() == mark; }, 30000);
    }

    // The render thread, which draws both, kept in a frame of the fence
    // until released: what the widget is asked for meanwhile waits. The GUI
    // thread makes no call that waits for that thread until then.
    bool holdRenderThread() {
        holding = true;
        held = false;
        onFenceRender.set([this](ov::OVRenderArea&) {
            if (!holding)
                return;
            held = true;
            QElapsedTimer spin;
            spin.start();
            while (holding && spin.elapsed() < 10000)
                std::this_thread::yield();
        });
        fence->requestFrame();
        return ovtest::await([&] { return held.load(); }, 30000);
    }

    void releaseRenderThread() {
        onFenceRender.set(nullptr);
        holding = false;
    }
};

// The toolkit's paint of the surface, at once: a widget surface's own
// repaint() may wait for the window's next composition.
void toolkitPaint(ov::OVWidget& widget) {
    if (ovtest::nativeSurface()) {
        ovtest::paintNow(widget);
        return;
    }
    QWidget* surface = ovtest::surfaceOf(widget);
    QPaintEvent paint(surface->rect());
    QCoreApplication::sendEvent(surface, &paint);
}

constexpr qint64 second = 1'000'000'000;

void busyFor(int milliseconds) {
    QElapsedTimer spin;
    spin.start();
    while (spin.elapsed() < milliseconds) {
    }
}

} // namespace

class PacingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exactPacingAtASixtiethOfASecond() {
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            QSKIP(
                "a Wayland client presents at the compositor's pace, through its frame callbacks");
        Pair pair;
        QVERIFY(QTest::qWaitForWindowExposed(&pair.window));
        pair.widget->setExactPacing(true);
        pair.widget->renderPeriodically(1.0f / 60.0f);
        QVERIFY(ovtest::await([&] { return pair.log.size() >= 3; }, 30000));
        // From a frame of the pacing on, the next two seconds.
        const qint64 from = pair.log.lastStart();
        QVERIFY(ovtest::await([&] { return pair.log.lastStart() >= from + 2 * second; }, 60000));
        const int frames = pair.log.framesIn(from, 2 * second);
        QVERIFY2(frames >= 114 && frames <= 126, qPrintable(QString::number(frames)));
    }

    void exactPacingSwitchedWhileRunning() {
        Pair pair;
        QVERIFY(QTest::qWaitForWindowExposed(&pair.window));
        pair.widget->renderPeriodically(1.0f / 60.0f);
        for (bool exact : {true, false, true}) {
            const std::size_t before = pair.log.size();
            pair.widget->setExactPacing(exact);
            QVERIFY(ovtest::await([&] { return pair.log.size() >= before + 5; }, 30000));
        }
        // Stopping ends the exact frames as it ends the timer's.
        pair.widget->stopRenderPeriodically();
        pair.mark = 1;
        pair.fence->requestFrame();
        QVERIFY(ovtest::await([&] { return pair.fenceLog.lastMark() == 1; }, 30000));
        const std::size_t stoppedAt = pair.log.size();
        pair.mark = 2;
        pair.fence->renderPeriodically(0.01f);
        QVERIFY(ovtest::await([&] { return pair.fenceLog.size() >= 20; }, 30000));
        QVERIFY(pair.log.size() <= stoppedAt + 1);
    }

    // Without the timer: each burst of requests gives one frame, also when
    // the toolkit paints the view while the burst waits; none once rendering
    // has stopped.
    void requestFrameGivesOneFramePerBurst() {
        Pair pair;
        QVERIFY(pair.settle());
        for (int burst = 1; burst <= 3; ++burst) {
            // On the render thread a frame may start between two requests
            // and answer those before it alone: held in a frame of the
            // fence, that thread starts the burst's once the burst is over.
            const bool holding = ovtest::renderThread();
            if (holding)
                QVERIFY(pair.holdRenderThread());
            pair.mark = burst;
            for (int i = 0; i < 5; ++i)
                pair.widget->requestFrame();
            if (burst == 2 && holding) {
                // There the paint draws no frame itself: its ask joins the
                // burst's, which the render thread draws. It still comes
                // while the burst waits.
                toolkitPaint(*pair.widget);
                QCOMPARE(pair.log.framesMarked(burst), 0);
            } else if (burst == 2) {
                // That paint's frame is the burst's. A widget surface's frame
                // drawn ahead is composed first, by a paint that draws none.
                if (!ovtest::nativeSurface())
                    QVERIFY(ovtest::await(
                        [&] { return pair.watch.paints > pair.watch.paintsAtFrame; }, 30000));
                toolkitPaint(*pair.widget);
                QCOMPARE(pair.log.lastMark(), burst);
            }
            if (holding)
                pair.releaseRenderThread();
            QVERIFY(ovtest::await([&] { return pair.log.lastMark() == burst; }, 30000));
            QVERIFY(pair.fenceFrame());
            QCOMPARE(pair.log.unaskedFrames(burst, 1), 0);
        }

        pair.widget->stopRendering();
        pair.mark = 4;
        const std::size_t stoppedAt = pair.log.size();
        pair.widget->requestFrame();
        QVERIFY(pair.fenceFrame());
        pair.fence->renderPeriodically(0.01f);
        QVERIFY(ovtest::await([&] { return pair.fenceLog.size() >= 20; }, 30000));
        QCOMPARE(pair.log.size(), stoppedAt);
    }

    // A listener that asks for its next frame from render, with the timer
    // stopped: paced, its frames come at the screen's refresh rate (or the
    // exact pacing's), and none starts sooner than a period after the one
    // before; unpaced, as fast as the loop allows.
    void requestedFramesArePaced_data() {
        QTest::addColumn<QString>("pacing");
        QTest::addRow("the screen's refresh") << "screen";
        QTest::addRow("exact pacing at 1/144 s") << "exact";
        QTest::addRow("unpaced") << "unpaced";
    }

    void requestedFramesArePaced() {
        QFETCH(QString, pacing);
        if (pacing != QLatin1String("screen") &&
            QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            QSKIP("a Wayland client presents at the compositor's pace, through its frame "
                  "callbacks");
        Pair pair;
        QVERIFY(pair.settle());
        // The frames' clock to the nanosecond, for their intervals.
        pair.widget->setPreciseClock(true);
        double rate = pair.widget->screen()->refreshRate();
        if (rate < 1.0)
            rate = 60.0;
        if (pacing == QLatin1String("exact")) {
            rate = 144.0;
            pair.widget->setExactPacing(true);
            pair.widget->renderPeriodically(1.0f / 144.0f);
            pair.widget->stopRenderPeriodically();
        } else if (pacing == QLatin1String("unpaced")) {
            pair.widget->setPacedRequests(false);
        }
        std::atomic<bool> asking{true};
        pair.onRender.set([&](ov::OVRenderArea& area) {
            if (asking)
                area.requestFrame();
        });
        const auto quiet = qScopeGuard([&] { asking = false; });
        pair.widget->requestFrame();
        QVERIFY(ovtest::await([&] { return pair.log.size() >= 10; }, 30000));
        const qint64 from = pair.log.lastStart();
        QVERIFY(ovtest::await([&] { return pair.log.lastStart() >= from + second; }, 60000));
        asking = false;
        const int frames = pair.log.framesIn(from, second);
        const qint64 shortest = pair.log.shortestIntervalIn(from, second);
        const qint64 period = qint64(double(second) / rate);
        const QString seen = QStringLiteral("%1 frames, shortest %2 ns, period %3 ns")
                                 .arg(frames)
                                 .arg(shortest)
                                 .arg(period);
        if (pacing == QLatin1String("unpaced")) {
            QVERIFY2(shortest < period / 2, qPrintable(seen));
            return;
        }
        // Not above the rate; below it a loaded machine drops frames, and a
        // few show that requests are answered.
        QVERIFY2(frames <= int(rate * 1.1) + 2 && frames >= 3, qPrintable(seen));
        QVERIFY2(shortest >= period * 3 / 4, qPrintable(seen));
    }

    // Frames of 30 ms against a period of 1/60 s: a 10 ms heartbeat on the
    // frames' thread, due during each frame, fires between any two of them,
    // rather than the frames running back to back.
    void lateFramesLetTheLoopTurn_data() {
        QTest::addColumn<QString>("pacing");
        QTest::addRow("exact 1/60 s") << "exact";
        QTest::addRow("timer 1/60 s") << "timer";
        QTest::addRow("requested from render") << "request";
    }

    void lateFramesLetTheLoopTurn() {
        QFETCH(QString, pacing);
        Pair pair;
        QVERIFY(pair.settle());
        // Written and read on the frames' thread, then read once `done`.
        std::unique_ptr<QTimer> heartbeat;
        int ticks = 0;
        std::vector<std::pair<int, std::size_t>> seen; // ticks, frame
        std::atomic<bool> done{false};
        pair.onRender.set([&](ov::OVRenderArea& area) {
            if (done)
                return;
            if (!heartbeat) {
                heartbeat = std::make_unique<QTimer>();
                heartbeat->setTimerType(Qt::PreciseTimer);
                QObject::connect(heartbeat.get(), &QTimer::timeout, [&] { ++ticks; });
                heartbeat->start(10);
            }
            seen.emplace_back(ticks, pair.log.size() - 1);
            busyFor(30);
            if (seen.size() >= 13) {
                heartbeat.reset();
                done = true;
            } else if (pacing == QLatin1String("request")) {
                area.requestFrame();
            }
        });
        if (pacing == QLatin1String("request")) {
            pair.widget->requestFrame();
        } else {
            pair.widget->setExactPacing(pacing == QLatin1String("exact"));
            pair.widget->renderPeriodically(1.0f / 60.0f);
        }
        QVERIFY(ovtest::await([&] { return done.load(); }, 60000));
        pair.widget->stopRenderPeriodically();
        // The first frame started the heartbeat.
        for (std::size_t i = 1; i < seen.size(); ++i)
            if (!pair.log.afterExpose(seen[i].second))
                QVERIFY2(seen[i].first > seen[i - 1].first,
                         qPrintable(QStringLiteral("frame %1").arg(i)));
    }

    // Any thread may ask; its requests are coalesced as the widget's own.
    void requestFrameFromAnotherThread() {
        Pair pair;
        QVERIFY(pair.settle());
        // Without a render thread the frames are drawn on the GUI thread,
        // which waits for the worker; a render thread is held, as for a burst.
        const bool holding = ovtest::renderThread();
        if (holding)
            QVERIFY(pair.holdRenderThread());
        pair.mark = 1;
        std::atomic<bool> refused{false};
        std::thread worker([&] {
            try {
                for (int i = 0; i < 5; ++i)
                    pair.widget->requestFrame();
            } catch (...) {
                refused = true;
            }
        });
        worker.join();
        if (holding)
            pair.releaseRenderThread();
        QVERIFY(!refused);
        QVERIFY(ovtest::await([&] { return pair.log.lastMark() == 1; }, 30000));
        QVERIFY(pair.fenceFrame());
        QCOMPARE(pair.log.unaskedFrames(1, 1), 0);
    }

    // A listener keeps an animation going with the timer off: each frame
    // that asks gives one more, and the frames end when it stops asking.
    void listenerAsksForItsOwnFrames() {
        std::atomic<int> remaining{5};
        Pair pair;
        QVERIFY(pair.settle());
        pair.onRender.set([&](ov::OVRenderArea& area) {
            if (remaining > 0) {
                --remaining;
                area.requestFrame();
            }
        });
        pair.mark = 1;
        pair.widget->requestFrame();
        QVERIFY(ovtest::await([&] { return pair.log.framesMarked(1) >= 6; }, 30000));
        QVERIFY(pair.fenceFrame());
        QCOMPARE(remaining.load(), 0);
        QCOMPARE(pair.log.unaskedFrames(1, 6), 0);
    }

    // A listener that turns the event loop of its thread inside render while
    // frames are asked for from a 2 ms timer of the GUI thread: the frames
    // asked for meanwhile come after the running one, once, never inside it.
    void noFrameInsideAFrame_data() {
        QTest::addColumn<QString>("asker");
        QTest::addRow("requestFrame") << QStringLiteral("requestFrame");
        QTest::addRow("toolkit paint") << QStringLiteral("paint");
        QTest::addRow("frame driver") << QStringLiteral("driver");
    }

    void noFrameInsideAFrame() {
        QFETCH(QString, asker);
        const bool threaded = ovtest::renderThread();
        // What the listener reads, on whichever thread it runs, until the
        // widgets have gone.
        std::atomic<int> ticks{0}, depth{0}, deepest{0};
        std::atomic<bool> asking{true}; // the timer runs
        QTimer timer;
        Pair pair;
        const auto quiet = qScopeGuard([&] { timer.stop(); });
        QVERIFY(pair.settle());
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            if (asker == QLatin1String("requestFrame"))
                pair.widget->requestFrame();
            else if (asker == QLatin1String("paint"))
                // Not from the tick itself: a frame painted there would see
                // no tick of this timer, which does not fire inside its own.
                // On the render thread, a paint still queued once the timer
                // has stopped would ask after the frame that answers the
                // last ask; so would a widget surface's repaint(), which
                // waits for the window's next composition while one is due.
                QMetaObject::invokeMethod(
                    &timer,
                    [&] {
                        if (!threaded || timer.isActive())
                            toolkitPaint(*pair.widget);
                    },
                    Qt::QueuedConnection);
        });
        const std::size_t spinning = pair.log.size() + 12;
        pair.onRender.set([&](ov::OVRenderArea&) {
            deepest = std::max(deepest.load(), ++depth);
            // Until the timer has asked twice during this frame, so that the
            // first ask has been delivered, or until it was stopped.
            QElapsedTimer spin;
            spin.start();
            const int before = ticks;
            while (asking && ticks < before + 2 && spin.elapsed() < 5000)
                QCoreApplication::processEvents();
            if (pair.log.size() >= spinning && asking && ticks >= before + 2) {
                if (!threaded) {
                    // The last ask, made during this frame.
                    timer.stop();
                    asking = false;
                    pair.widget->stopRenderPeriodically();
                } else {
                    // The timer and the pacing are the GUI thread's. It asks
                    // until it has stopped them, and every ask it makes until
                    // then is delivered here, during this frame.
                    ovtest::onWidgetThread(timer, [&] {
                        timer.stop();
                        asking = false;
                        pair.widget->stopRenderPeriodically();
                    });
                    while (asking && spin.elapsed() < 10000)
                        QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                }
                pair.mark = 1;
            }
            --depth;
        });
        timer.start(2);
        if (asker == QLatin1String("driver"))
            pair.widget->renderPeriodically(0.002f);
        else
            pair.widget->requestFrame();
        QVERIFY(ovtest::await([&] { return pair.mark == 1 && !timer.isActive(); }, 60000));
        QCOMPARE(deepest.load(), 1);
        if (asker == QLatin1String("driver"))
            return;
        // No frame lost: the one after the running frame comes, alone. A
        // widget surface's paint that only composes the frame drawn ahead
        // asks for none.
        if (asker == QLatin1String("requestFrame") || ovtest::nativeSurface())
            QVERIFY(ovtest::await([&] { return pair.log.framesMarked(1) >= 1; }, 30000));
        QVERIFY(pair.fenceFrame());
        pair.fence->renderPeriodically(0.01f);
        QVERIFY(ovtest::await([&] { return pair.fenceLog.size() >= 20; }, 30000));
        QCOMPARE(pair.log.unaskedFrames(1, 1), 0);
        QCOMPARE(deepest.load(), 1);
    }
};

OV_TEST_MAIN(PacingTest)
#include "tst_pacing.moc"
