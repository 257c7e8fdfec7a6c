// Exact pacing and frames on request, as a host uses them.

#include "support/Await.h"
#include "support/LeakCheck.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Notes the exposes of a window: the window system may send one late, after
// the first frames, and the frame it asks for is the toolkit's, not one of
// the requests'. Counts the toolkit's paints of a widget surface too.
class ExposeWatch : public QObject {
public:
    bool exposed = false;
    int paints = 0;
    int paintsAtFrame = 0; // at the start of the last frame

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose)
            exposed = true;
        else if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Notes the start of every frame, the mark the test set for it and whether
// an expose came since the frame before; then runs the test's action.
class Recorder : public ov::OVRenderListener {
public:
    Recorder(std::vector<qint64>& starts, std::vector<int>& marks, std::vector<bool>& afterExpose,
             const int& mark, const QElapsedTimer& clock, ExposeWatch& watch,
             std::function<void(ov::OVRenderArea&)>& onRender)
        : starts(starts), marks(marks), afterExpose(afterExpose), mark(mark), clock(clock),
          watch(watch), onRender(onRender) {}
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea& area) override {
        starts.push_back(clock.nsecsElapsed());
        marks.push_back(mark);
        afterExpose.push_back(watch.exposed);
        watch.exposed = false;
        watch.paintsAtFrame = watch.paints;
        if (onRender)
            onRender(area);
    }
    void stop(ov::OVRenderArea&) override {}

private:
    std::vector<qint64>& starts;
    std::vector<int>& marks;
    std::vector<bool>& afterExpose;
    const int& mark;
    const QElapsedTimer& clock;
    ExposeWatch& watch;
    std::function<void(ov::OVRenderArea&)>& onRender;
};

// Two widgets side by side: the one under test, and one whose frames fence
// the toolkit's paints.
struct Pair {
    QElapsedTimer clock;
    int mark = 0;
    std::vector<qint64> starts, fenceStarts;
    std::vector<int> marks, fenceMarks;
    std::vector<bool> afterExpose, fenceAfterExpose;
    ExposeWatch watch, fenceWatch;
    std::function<void(ov::OVRenderArea&)> onRender, onFenceRender;
    QWidget window;
    ov::OVWidget* widget;
    ov::OVWidget* fence;

    Pair() {
        clock.start();
        auto* layout = new QHBoxLayout(&window);
        widget = new ovtest::Widget;
        fence = new ovtest::Widget;
        widget->addRenderListener(
            *new Recorder(starts, marks, afterExpose, mark, clock, watch, onRender));
        fence->addRenderListener(*new Recorder(fenceStarts, fenceMarks, fenceAfterExpose, mark,
                                               clock, fenceWatch, onFenceRender));
        layout->addWidget(widget);
        layout->addWidget(fence);
        window.resize(400, 200);
        window.show();
    }

    // Shown, with a first frame of both, and the exposes watched from then.
    bool settle() {
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.windowHandle()->installEventFilter(&watch);
        ovtest::eventTarget(*widget)->installEventFilter(&watch);
        return ovtest::await([&] { return !starts.empty() && !fenceStarts.empty(); }, 30000);
    }

    // Frames of the widget started in [from, from + span).
    int framesIn(qint64 from, qint64 span) const {
        int count = 0;
        for (qint64 t : starts)
            count += t >= from && t < from + span;
        return count;
    }

    int framesMarked(int which) const { return int(std::count(marks.begin(), marks.end(), which)); }

    // Frames marked `which` past the first `asked` that no expose asked for.
    int unaskedFrames(int which, int asked) const {
        int seen = 0, unasked = 0;
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (marks[i] == which && seen++ >= asked && !afterExpose[i])
                ++unasked;
        return unasked;
    }

    // A frame of the fence asked for now comes after any frame that the
    // widget's requests so far would still give.
    bool fenceFrame() {
        fence->requestFrame();
        return ovtest::await([&] { return fenceMarks.back() == mark; }, 30000);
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
        QVERIFY(ovtest::await([&] { return pair.starts.size() >= 3; }, 30000));
        // From a frame of the pacing on, the next two seconds.
        const qint64 from = pair.starts.back();
        QVERIFY(ovtest::await([&] { return pair.starts.back() >= from + 2 * second; }, 60000));
        const int frames = pair.framesIn(from, 2 * second);
        QVERIFY2(frames >= 114 && frames <= 126, qPrintable(QString::number(frames)));
    }

    void exactPacingSwitchedWhileRunning() {
        Pair pair;
        QVERIFY(QTest::qWaitForWindowExposed(&pair.window));
        pair.widget->renderPeriodically(1.0f / 60.0f);
        for (bool exact : {true, false, true}) {
            const std::size_t before = pair.starts.size();
            pair.widget->setExactPacing(exact);
            QVERIFY(ovtest::await([&] { return pair.starts.size() >= before + 5; }, 30000));
        }
        // Stopping ends the exact frames as it ends the timer's.
        pair.widget->stopRenderPeriodically();
        pair.mark = 1;
        pair.fence->requestFrame();
        QVERIFY(ovtest::await(
            [&] { return !pair.fenceMarks.empty() && pair.fenceMarks.back() == 1; }, 30000));
        const std::size_t stoppedAt = pair.starts.size();
        pair.mark = 2;
        pair.fence->renderPeriodically(0.01f);
        QVERIFY(ovtest::await([&] { return pair.fenceMarks.size() >= 20; }, 30000));
        QVERIFY(pair.starts.size() <= stoppedAt + 1);
    }

    // Without the timer: each burst of requests gives one frame, also when
    // the toolkit paints the view while the burst waits; none once rendering
    // has stopped.
    void requestFrameGivesOneFramePerBurst() {
        Pair pair;
        QVERIFY(pair.settle());
        for (int burst = 1; burst <= 3; ++burst) {
            pair.mark = burst;
            for (int i = 0; i < 5; ++i)
                pair.widget->requestFrame();
            if (burst == 2) {
                // That paint's frame is the burst's. A widget surface's frame
                // drawn ahead is composed first, by a paint that draws none.
                if (!ovtest::nativeSurface())
                    QVERIFY(ovtest::await(
                        [&] { return pair.watch.paints > pair.watch.paintsAtFrame; }, 30000));
                toolkitPaint(*pair.widget);
                QCOMPARE(pair.marks.back(), burst);
            }
            QVERIFY(ovtest::await([&] { return pair.marks.back() == burst; }, 30000));
            QVERIFY(pair.fenceFrame());
            QCOMPARE(pair.unaskedFrames(burst, 1), 0);
        }

        pair.widget->stopRendering();
        pair.mark = 4;
        const std::size_t stoppedAt = pair.starts.size();
        pair.widget->requestFrame();
        QVERIFY(pair.fenceFrame());
        pair.fence->renderPeriodically(0.01f);
        QVERIFY(ovtest::await([&] { return pair.fenceMarks.size() >= 20; }, 30000));
        QCOMPARE(pair.starts.size(), stoppedAt);
    }

    // Any thread may ask; its requests are coalesced as the widget's own.
    void requestFrameFromAnotherThread() {
        Pair pair;
        QVERIFY(pair.settle());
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
        QVERIFY(!refused);
        QVERIFY(ovtest::await([&] { return pair.marks.back() == 1; }, 30000));
        QVERIFY(pair.fenceFrame());
        QCOMPARE(pair.unaskedFrames(1, 1), 0);
    }

    // A listener keeps an animation going with the timer off: each frame
    // that asks gives one more, and the frames end when it stops asking.
    void listenerAsksForItsOwnFrames() {
        Pair pair;
        QVERIFY(pair.settle());
        int remaining = 5;
        pair.onRender = [&](ov::OVRenderArea& area) {
            if (remaining > 0) {
                --remaining;
                area.requestFrame();
            }
        };
        pair.mark = 1;
        pair.widget->requestFrame();
        QVERIFY(ovtest::await([&] { return pair.framesMarked(1) >= 6; }, 30000));
        QVERIFY(pair.fenceFrame());
        QCOMPARE(remaining, 0);
        QCOMPARE(pair.unaskedFrames(1, 6), 0);
    }

    // A listener that turns the event loop inside render while frames are
    // asked for from a 2 ms timer: the frames asked for meanwhile come after
    // the running one, once, never inside it.
    void noFrameInsideAFrame_data() {
        QTest::addColumn<QString>("asker");
        QTest::addRow("requestFrame") << QStringLiteral("requestFrame");
        QTest::addRow("toolkit paint") << QStringLiteral("paint");
        QTest::addRow("frame driver") << QStringLiteral("driver");
    }

    void noFrameInsideAFrame() {
        QFETCH(QString, asker);
        Pair pair;
        QVERIFY(pair.settle());
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            if (asker == QLatin1String("requestFrame"))
                pair.widget->requestFrame();
            else if (asker == QLatin1String("paint"))
                // Not from the tick itself: a frame painted there would see
                // no tick of this timer, which does not fire inside its own.
                QMetaObject::invokeMethod(
                    &timer, [&] { ovtest::paintNow(*pair.widget); }, Qt::QueuedConnection);
        });
        int depth = 0, deepest = 0;
        const std::size_t spinning = pair.starts.size() + 12;
        pair.onRender = [&](ov::OVRenderArea&) {
            deepest = std::max(deepest, ++depth);
            // Until the timer has asked twice during this frame, so that the
            // first ask has been delivered, or until it was stopped.
            QElapsedTimer spin;
            spin.start();
            const int before = ticks;
            while (timer.isActive() && ticks < before + 2 && spin.elapsed() < 5000)
                QCoreApplication::processEvents();
            if (pair.starts.size() >= spinning && timer.isActive() && ticks >= before + 2) {
                // The last ask, made during this frame.
                timer.stop();
                pair.widget->stopRenderPeriodically();
                pair.mark = 1;
            }
            --depth;
        };
        timer.start(2);
        if (asker == QLatin1String("driver"))
            pair.widget->renderPeriodically(0.002f);
        else
            pair.widget->requestFrame();
        QVERIFY(ovtest::await([&] { return pair.mark == 1; }, 60000));
        QCOMPARE(deepest, 1);
        if (asker == QLatin1String("driver"))
            return;
        // No frame lost: the one after the running frame comes, alone. A
        // widget surface's paint that only composes the frame drawn ahead
        // asks for none.
        if (asker == QLatin1String("requestFrame") || ovtest::nativeSurface())
            QVERIFY(ovtest::await([&] { return pair.framesMarked(1) >= 1; }, 30000));
        QVERIFY(pair.fenceFrame());
        pair.fence->renderPeriodically(0.01f);
        QVERIFY(ovtest::await([&] { return pair.fenceMarks.size() >= 20; }, 30000));
        QCOMPARE(pair.unaskedFrames(1, 1), 0);
        QCOMPARE(deepest, 1);
    }
};

OV_TEST_MAIN(PacingTest)
#include "tst_pacing.moc"
