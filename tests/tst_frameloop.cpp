// Many widgets in one window and many listeners on one widget: the frame loop
// reaches every widget, leaves the event loop its turns, and a crowd of
// listeners waiting for create is served like one.

#include "support/GuiCall.h"
#include "support/LeakCheck.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Counts its calls into a table that outlives it, read while the render
// thread counts.
struct Tally {
    std::atomic<int> creates{0};
    std::atomic<int> frames{0};
    std::atomic<int> deletes{0};
};

class Counter : public ov::OVRenderListener {
public:
    explicit Counter(Tally& tally) : tally(tally) {}
    ~Counter() override { ++tally.deletes; }
    void create(ov::OVRenderArea&) override { ++tally.creates; }
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea& area) override {
        ++tally.frames;
        const std::lock_guard<std::mutex> lock(onRenderLock);
        if (onRender)
            onRender(area);
    }
    void stop(ov::OVRenderArea&) override {}

    // Set while the widget may be in a frame on the render thread.
    void setOnRender(std::function<void(ov::OVRenderArea&)> action) {
        const std::lock_guard<std::mutex> lock(onRenderLock);
        onRender = std::move(action);
    }

private:
    Tally& tally;
    std::mutex onRenderLock;
    std::function<void(ov::OVRenderArea&)> onRender;
};

// A window of widgets in a grid, each with one counting listener.
// The window goes first, and its widgets delete the counters.
struct Grid {
    std::vector<Tally> tallies;
    std::vector<Counter*> counters;
    std::vector<ov::OVWidget*> widgets;
    QWidget window;

    explicit Grid(int count) : tallies(std::size_t(count)) {
        auto* layout = new QGridLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int i = 0; i < count; ++i) {
            auto* widget = new ovtest::Widget;
            widget->setMinimumSize(1, 1);
            counters.push_back(new Counter(tallies[std::size_t(i)]));
            widget->addRenderListener(*counters.back());
            layout->addWidget(widget, i / 8, i % 8);
            widgets.push_back(widget);
        }
        window.resize(640, 480);
        window.show();
    }

    int fewestFrames() const {
        return std::min_element(tallies.begin(), tallies.end(),
                                [](const Tally& a, const Tally& b) { return a.frames < b.frames; })
            ->frames;
    }
};

} // namespace

class FrameLoopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fiftyWidgetsAtFullSpeedLeaveTheLoopItsTurns() {
        Grid grid(50);
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        int beats = 0;
        qint64 longestGap = 0;
        QElapsedTimer sinceBeat;
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            if (beats++ > 0)
                longestGap = std::max(longestGap, sinceBeat.elapsed());
            sinceBeat.start();
        });
        heartbeat.start(10);
        for (ov::OVWidget* widget : grid.widgets)
            widget->renderPeriodically(0.0f);
        // A starved heartbeat would leave the wait below to the frames alone.
        QTRY_VERIFY_WITH_TIMEOUT(grid.fewestFrames() >= 5 && beats >= 50, 120000);
        QVERIFY2(longestGap < 5000, qPrintable(QString::number(longestGap)));
        for (const Tally& tally : grid.tallies)
            QCOMPARE(tally.creates, 1);
    }

    // Stopping from inside a frame, one's own and another's timer: the
    // others of the window go on. A listener on the render thread posts its
    // calls to the GUI thread.
    void stopsFromInsideAFrameOfAWindowOfMany() {
        Grid grid(3);
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        std::atomic<bool> asked{false};
        std::atomic<int> stoppedAt[2] = {{-1}, {-1}};
        grid.counters[1]->setOnRender([&](ov::OVRenderArea&) {
            if (asked.exchange(true))
                return;
            ovtest::onWidgetThread(*grid.widgets[1], [&] {
                grid.widgets[1]->stopRenderPeriodically();
                grid.widgets[2]->stopRenderPeriodically();
                stoppedAt[0] = grid.tallies[1].frames.load();
                stoppedAt[1] = grid.tallies[2].frames.load();
            });
        });
        for (ov::OVWidget* widget : grid.widgets)
            widget->renderPeriodically(0.0f);
        QTRY_VERIFY_WITH_TIMEOUT(stoppedAt[1] >= 0, 30000);
        const int firstAt = grid.tallies[0].frames;
        QTRY_VERIFY_WITH_TIMEOUT(grid.tallies[0].frames >= firstAt + 20, 30000);
        // A paint already asked for may still come.
        QVERIFY(grid.tallies[1].frames <= stoppedAt[0] + 1);
        QVERIFY(grid.tallies[2].frames <= stoppedAt[1] + 1);
    }

    void thousandsWaitingForCreateGetItAtTheNextResize() {
        const int count = 4000;
        std::vector<Tally> tallies(count + 1);
        {
            ovtest::Widget widget;
            widget.addRenderListener(*new Counter(tallies[0]));
            widget.resize(200, 150);
            widget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&widget));
            widget.renderPeriodically(0.0f);
            QTRY_VERIFY_WITH_TIMEOUT(tallies[0].frames >= 2, 30000);
            for (int i = 1; i <= count; ++i)
                widget.addRenderListener(*new Counter(tallies[std::size_t(i)]));
            const int framesBefore = tallies[0].frames;
            QTRY_VERIFY_WITH_TIMEOUT(tallies[0].frames >= framesBefore + 5, 30000);
            QCOMPARE(tallies[1].creates, 0);
            QCOMPARE(tallies[count].frames, 0);

            widget.resize(260, 190);
            QTRY_VERIFY_WITH_TIMEOUT(tallies[count].frames >= 2, 30000);
            for (const Tally& tally : tallies) {
                QCOMPARE(tally.creates, 1);
                QVERIFY(tally.frames >= 1);
            }
        }
        for (const Tally& tally : tallies)
            QCOMPARE(tally.deletes, 1);
    }
};

OV_TEST_MAIN(FrameLoopTest)
#include "tst_frameloop.moc"
