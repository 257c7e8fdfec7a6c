// The thread's frame driver with clients that only count, so that its
// pacing is seen without drawing: exact deadlines against the timer's whole
// milliseconds, and a client moved between them.

#include "support/Await.h"

#include "ov/widget/frame/FrameClient.h"
#include "ov/widget/frame/FrameDriver.h"

#include <QtTest>

namespace {

class Client : public ov::FrameClient {
public:
    void frameDue() override {
        ++frames;
        if (onFrame)
            onFrame();
    }
    int frames = 0;
    std::function<void()> onFrame;
};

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
};

QTEST_GUILESS_MAIN(FrameDriverTest)
#include "tst_framedriver.moc"
