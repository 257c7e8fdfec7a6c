// Exact pacing and frames on request, as a host uses them.

#include "support/Await.h"
#include "support/LeakCheck.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Notes the start of every frame, and the mark the test set for it.
class Recorder : public ov::OVRenderListener {
public:
    Recorder(std::vector<qint64>& starts, std::vector<int>& marks, const int& mark,
             const QElapsedTimer& clock)
        : starts(starts), marks(marks), mark(mark), clock(clock) {}
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea&) override {
        starts.push_back(clock.nsecsElapsed());
        marks.push_back(mark);
    }
    void stop(ov::OVRenderArea&) override {}

private:
    std::vector<qint64>& starts;
    std::vector<int>& marks;
    const int& mark;
    const QElapsedTimer& clock;
};

// Two widgets side by side: the one under test, and one whose frames fence
// the toolkit's paints.
struct Pair {
    QElapsedTimer clock;
    int mark = 0;
    std::vector<qint64> starts, fenceStarts;
    std::vector<int> marks, fenceMarks;
    QWidget window;
    ov::OVWidget* widget;
    ov::OVWidget* fence;

    Pair() {
        clock.start();
        auto* layout = new QHBoxLayout(&window);
        widget = new ov::OVWidget(ovtest::surfaceKind());
        fence = new ov::OVWidget(ovtest::surfaceKind());
        widget->addRenderListener(*new Recorder(starts, marks, mark, clock));
        fence->addRenderListener(*new Recorder(fenceStarts, fenceMarks, mark, clock));
        layout->addWidget(widget);
        layout->addWidget(fence);
        window.resize(400, 200);
        window.show();
    }

    // Frames of the widget started in [from, from + span).
    int framesIn(qint64 from, qint64 span) const {
        int count = 0;
        for (qint64 t : starts)
            count += t >= from && t < from + span;
        return count;
    }
};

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

    // Without the timer: each burst of requests gives one frame; none once
    // rendering has stopped.
    void requestFrameGivesOneFramePerBurst() {
        Pair pair;
        QVERIFY(QTest::qWaitForWindowExposed(&pair.window));
        QVERIFY(ovtest::await([&] { return !pair.starts.empty() && !pair.fenceStarts.empty(); },
                              30000));
        for (int burst = 1; burst <= 3; ++burst) {
            pair.mark = burst;
            for (int i = 0; i < 5; ++i)
                pair.widget->requestFrame();
            QVERIFY(ovtest::await([&] { return pair.marks.back() == burst; }, 30000));
            // The fence's own request, after the widget's frame, comes after
            // any second frame the burst would have given.
            pair.fence->requestFrame();
            QVERIFY(ovtest::await([&] { return pair.fenceMarks.back() == burst; }, 30000));
        }
        QCOMPARE(int(std::count(pair.marks.begin(), pair.marks.end(), 1)), 1);
        QCOMPARE(int(std::count(pair.marks.begin(), pair.marks.end(), 2)), 1);
        QCOMPARE(int(std::count(pair.marks.begin(), pair.marks.end(), 3)), 1);

        pair.widget->stopRendering();
        pair.mark = 4;
        const std::size_t stoppedAt = pair.starts.size();
        pair.widget->requestFrame();
        pair.fence->requestFrame();
        QVERIFY(ovtest::await([&] { return pair.fenceMarks.back() == 4; }, 30000));
        pair.fence->renderPeriodically(0.01f);
        QVERIFY(ovtest::await([&] { return pair.fenceMarks.size() >= 20; }, 30000));
        QCOMPARE(pair.starts.size(), stoppedAt);
    }
};

OV_TEST_MAIN(PacingTest)
#include "tst_pacing.moc"
