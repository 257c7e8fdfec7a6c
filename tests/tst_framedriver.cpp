// The thread's frame driver with clients that only count, so that its
// pacing is seen without drawing: exact deadlines against the timer's whole
// milliseconds, a client moved between them, requested frames, and late
// frames that leave the event loop its turn.

#include "support/Await.h"

#include "ov/widget/frame/FrameClient.h"
#include "ov/widget/frame/FrameDriver.h"

#include "ov/widget/core/MonotonicClock.h"

#include <QElapsedTimer>
#include <QtTest>

#include <vector>

namespace {

class Client : public ov::FrameClient {
public:
    void frameDue() override {
        ++frames;
        if (onFrame)
            onFrame();
    }
    void requestDue() override { frameDue(); }
    int frames = 0;
    std::function<void()> onFrame;
};

void busyFor(int milliseconds) {
    QElapsedTimer spin;
    spin.start();
    while (spin.elapsed() < milliseconds) {
    }
}

constexpr std::int64_t sixtieth = 16'666'667;

} // namespace

class FrameDriverTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // 1.1 ms paced exactly, against the 2 ms that the timer rounds it to.
    void exactDeadlinesAgainstWholeMilliseconds() {
        Client exact, timed;
        auto& driver = ov::FrameDriver::current();
        driver.startExact(exact, 1'100'000);
        driver.start(timed, 2);
        QVERIFY(ovtest::await([&] { return exact.frames >= 600; }, 60000));
        const int exactFrames = exact.frames;
        const int timedFrames = timed.frames;
        driver.stop(exact);
        driver.stop(timed);
        // 0.55 expected.
        QVERIFY2(timedFrames < exactFrames * 8 / 10,
                 qPrintable(QStringLiteral("%1 %2").arg(exactFrames).arg(timedFrames)));
    }

    // Moved from a slow timer to fast deadlines, a client gets its frames
    // before the slow timer's next tick, which another client still waits for.
    void aSwitchTakesEffectAtTheNextFrame() {
        Client moved, reference;
        auto& driver = ov::FrameDriver::current();
        driver.start(moved, 400);
        driver.start(reference, 400);
        QVERIFY(ovtest::await([&] { return moved.frames >= 1; }, 10000));
        const int referenceAt = reference.frames;
        driver.startExact(moved, 2'000'000);
        moved.frames = 0;
        QVERIFY(ovtest::await([&] { return moved.frames >= 5; }, 10000));
        QCOMPARE(reference.frames, referenceAt);
        // And back: the fast deadlines end with the switch.
        int sinceBack = 0;
        reference.onFrame = [&] { sinceBack = moved.frames; };
        driver.start(moved, 400);
        const int movedAt = moved.frames;
        QVERIFY(ovtest::await([&] { return reference.frames >= referenceAt + 2; }, 10000));
        QVERIFY(sinceBack <= movedAt + 2);
        driver.stop(moved);
        driver.stop(reference);
    }

    // A client that stops itself and another from inside its frame: neither
    // is called again, and a third of the same deadlines goes on.
    void stopsFromInsideAnExactTurn() {
        Client a, b, c;
        auto& driver = ov::FrameDriver::current();
        for (Client* client : {&a, &b, &c})
            driver.startExact(*client, 3'000'000);
        a.onFrame = [&] {
            ov::FrameDriver::current().stop(a);
            ov::FrameDriver::current().stop(b);
        };
        QVERIFY(ovtest::await([&] { return c.frames >= 10; }, 10000));
        QCOMPARE(a.frames, 1);
        QVERIFY(b.frames <= 1);
        driver.stop(c);
    }

    // A request waits for its due time; one whose time has passed comes at
    // the next turn of the loop; one the client makes again from its frame
    // moves its entry; a released client gets none.
    void requestsComeWhenDue() {
        Client client, released;
        auto& driver = ov::FrameDriver::current();
        std::vector<std::int64_t> starts;
        client.onFrame = [&] { starts.push_back(ov::monotonicNanoseconds()); };
        const std::int64_t asked = ov::monotonicNanoseconds();
        driver.request(client, asked + 50'000'000);
        driver.request(released, asked);
        driver.release(released);
        QVERIFY(ovtest::await([&] { return client.frames >= 1; }, 10000));
        QVERIFY(starts[0] >= asked + 50'000'000);
        client.onFrame = [&] {
            starts.push_back(ov::monotonicNanoseconds());
            if (client.frames < 4)
                ov::FrameDriver::current().request(client, starts.back() + sixtieth);
        };
        driver.request(client, 0);
        QVERIFY(ovtest::await([&] { return client.frames >= 4; }, 10000));
        for (std::size_t i = 2; i < starts.size(); ++i)
            QVERIFY(starts[i] - starts[i - 1] >= sixtieth);
        QCOMPARE(released.frames, 0);
        driver.release(client);
    }

    // Frames of 30 ms against a period of 1/60 s: between any two of them a
    // 10 ms heartbeat of the thread, due during each, fires, rather than the
    // driver running them back to back.
    void lateFramesLetTheLoopTurn_data() {
        QTest::addColumn<QString>("pacing");
        QTest::addRow("exact 1/60 s") << "exact";
        QTest::addRow("timer 17 ms") << "timer";
        QTest::addRow("requested every 1/60 s") << "request";
    }

    void lateFramesLetTheLoopTurn() {
        QFETCH(QString, pacing);
        Client client;
        int ticks = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
        heartbeat.start(10);
        std::vector<int> seen;
        auto& driver = ov::FrameDriver::current();
        client.onFrame = [&] {
            seen.push_back(ticks);
            const std::int64_t start = ov::monotonicNanoseconds();
            busyFor(30);
            if (pacing == QLatin1String("request"))
                ov::FrameDriver::current().request(client, start + sixtieth);
            // As the view does at the end of a frame that no group drove.
            ov::FrameDriver::current().frameEnded();
        };
        if (pacing == QLatin1String("exact"))
            driver.startExact(client, sixtieth);
        else if (pacing == QLatin1String("request"))
            driver.request(client, 0);
        else
            driver.start(client, 17);
        QVERIFY(ovtest::await([&] { return client.frames >= 12; }, 30000));
        driver.release(client);
        for (std::size_t i = 1; i < seen.size(); ++i)
            QVERIFY2(seen[i] > seen[i - 1], qPrintable(QStringLiteral("frame %1").arg(i)));
    }
};

QTEST_GUILESS_MAIN(FrameDriverTest)
#include "tst_framedriver.moc"
