// The smoothed pointer displacement and the screen target of a warp, without
// a window: the clock readings are given.

#include "ov/widget/input/PointerWarp.h"

#include <QtTest>

#include <limits>

using ov::PointerWarp;

namespace {

// The extremes of int, with which the tests push coordinates to where a plain int sum or
// difference would overflow.
constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

// Feeds displacements (oldest first) as warps to (0, 0) from a pointer that
// sits that far away, 20 ms apart.
void feed(PointerWarp& warp, const QList<QPoint>& samples) {
    // The clock origin counts as a warp, so the first reading lies well past 0. Each step of 20 ms
    // clears the 10 ms limit, so no sample is refused.
    double now = 1.0;
    for (const QPoint& sample : samples) {
        // With the target at (0, 0) the sample equals the pointer position. A failed check returns
        // from this helper only, so a caller has to ask whether the test has failed before it goes
        // on.
        QVERIFY(warp.warp(now, sample.x(), sample.y(), 0, 0));
        now += 0.02;
    }
}

} // namespace

class PointerWarpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Short moves, all averaged: the mean tells which calls were recorded.
    void callsWithin10msAreIgnored() {
        PointerWarp warp;
        // The clock origin counts as the last warp.
        QVERIFY(!warp.warp(0.005, 6, 0, 0, 0));
        QVERIFY(!warp.warp(0.0099, 6, 0, 0, 0));
        QCOMPARE(warp.getMouseDeltaX(), 0.0);
        QCOMPARE(warp.getMouseDeltaY(), 0.0);
        QVERIFY(warp.warp(0.01, 2, 0, 0, 0));
        QCOMPARE(warp.getMouseDeltaX(), 2.0);
        QCOMPARE(warp.getMouseDeltaY(), 0.0);

        QVERIFY(warp.warp(1.0, 4, 0, 0, 0));
        QCOMPARE(warp.getMouseDeltaX(), 3.0);
        QVERIFY(!warp.warp(1.005, 20, 0, 0, 0));
        QCOMPARE(warp.getMouseDeltaX(), 3.0);
        // An ignored call does not restart the 10 ms either, nor is it
        // averaged: 2, 4 and 6, not 20 as well.
        QVERIFY(warp.warp(1.012, 6, 0, 0, 0));
        QCOMPARE(warp.getMouseDeltaX(), 4.0);
    }

    // In the first row the lengths 10 + 10 + 10 = 30 pass 25 at the third sample from the end,
    // which gives x = (6 + 10 + 10) / 3 and y = 8 / 3.
    void smoothing_data() {
        QTest::addColumn<QList<QPoint>>("samples");
        QTest::addColumn<QPointF>("delta");
        // A walk that reached the oldest sample would give another mean.
        QTest::addRow("lengths 10, 10, 10, 10 use the three newest")
            << QList<QPoint>{{0, -10}, {10, 0}, {10, 0}, {6, 8}} << QPointF(26.0 / 3, 8.0 / 3);
        // Length 40 passes 25 at once, so the older (3, 4) has no part in the mean.
        QTest::addRow("a newest sample of length 40 alone")
            << QList<QPoint>{{3, 4}, {24, -32}} << QPointF(24, -32);
        // 15 + 10 makes 25, which does not end the walk yet. (5, 0) brings it to 30 and is still
        // counted, so both means are 15 / 3, and (100, 0) is left out.
        QTest::addRow("a total of exactly 25 walks on")
            << QList<QPoint>{{100, 0}, {5, 0}, {10, 0}, {0, 15}} << QPointF(5, 5);
        QTest::addRow("short moves are all averaged")
            << QList<QPoint>{{1, 0}, {2, 0}, {3, 0}, {4, -1}, {5, 1}} << QPointF(3, 0);
        // The five newest have a total length of only 5, so the walk would reach (20, 0) if it
        // were still in the history.
        QTest::addRow("the sixth sample drops the first")
            << QList<QPoint>{{20, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}} << QPointF(0, 1);
        // Samples of length 0 add nothing to the total but count in the divisor: 12 / 5 = 2.4 and
        // 16 / 5 = 3.2.
        QTest::addRow("resting four times still sees the move")
            << QList<QPoint>{{12, 16}, {0, 0}, {0, 0}, {0, 0}, {0, 0}} << QPointF(2.4, 3.2);
        QTest::addRow("resting five times comes to rest")
            << QList<QPoint>{{12, 16}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}} << QPointF(0, 0);
    }

    void smoothing() {
        QFETCH(QList<QPoint>, samples);
        QFETCH(QPointF, delta);
        PointerWarp warp;
        feed(warp, samples);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(float(warp.getMouseDeltaX()), float(delta.x()));
        QCOMPARE(float(warp.getMouseDeltaY()), float(delta.y()));
    }

    void sampleIsPointerMinusTarget() {
        PointerWarp warp;
        QVERIFY(warp.warp(1.0, 110, 90, 100, 100));
        QCOMPARE(warp.getMouseDeltaX(), 10.0);
        QCOMPARE(warp.getMouseDeltaY(), -10.0);
    }

    void farTargetDoesNotOverflowTheSample() {
        PointerWarp warp;
        // 10 - intMin is 2147483658, too large for an int, so the difference has to be formed in a
        // wider type. The sample then has float precision, which the expected values repeat.
        QVERIFY(warp.warp(1.0, 10, -10, intMin, intMax));
        QCOMPARE(warp.getMouseDeltaX(), double(float(10.0 + 2147483648.0)));
        QCOMPARE(warp.getMouseDeltaY(), double(float(-10.0 - 2147483647.0)));
    }

    // Where the pointer stays put (Wayland), each sample is its own move
    // since the last accepted call; the smoothing and the 10 ms are the same.
    void follow_data() {
        QTest::addColumn<QList<QPoint>>("pointer"); // at each call, 20 ms apart
        QTest::addColumn<QPointF>("delta");
        // Without an earlier position the sample is (0, 0); otherwise the position (300, 200)
        // itself would show up as a jump.
        QTest::addRow("the first call knows no move") << QList<QPoint>{{300, 200}} << QPointF(0, 0);
        QTest::addRow("a still pointer gives nothing")
            << QList<QPoint>{{300, 200}, {300, 200}, {300, 200}} << QPointF(0, 0);
        QTest::addRow("a move of 40 alone")
            << QList<QPoint>{{300, 200}, {300, 200}, {340, 200}} << QPointF(40, 0);
        // The samples are 0, 0, 0 and 10, so the mean is 10 / 4.
        QTest::addRow("a short move is averaged with the rest before")
            << QList<QPoint>{{0, 0}, {0, 0}, {0, 0}, {0, 10}} << QPointF(0, 2.5);
        // Five samples of 0 follow the move of 30 and push it out of the history.
        QTest::addRow("at rest again after a move")
            << QList<QPoint>{{0, 0}, {30, 0}, {30, 0}, {30, 0}, {30, 0}, {30, 0}, {30, 0}}
            << QPointF(0, 0);
        // The newest sample is 0, so the walk goes on to the 30 and ends there: (0 + 30) / 2. The
        // zero of the first call is not reached.
        QTest::addRow("an earlier move stays in the smoothing")
            << QList<QPoint>{{0, 0}, {30, 0}, {30, 0}} << QPointF(15, 0);
    }

    void follow() {
        QFETCH(QList<QPoint>, pointer);
        QFETCH(QPointF, delta);
        PointerWarp warp;
        double now = 1.0;
        for (const QPoint& at : pointer) {
            QVERIFY(warp.follow(now, at.x(), at.y()));
            now += 0.02;
        }
        QCOMPARE(float(warp.getMouseDeltaX()), float(delta.x()));
        QCOMPARE(float(warp.getMouseDeltaY()), float(delta.y()));
    }

    void followKeepsTheMoveOfARefusedCall() {
        PointerWarp warp;
        QVERIFY(warp.follow(1.0, 100, 100));
        QVERIFY(!warp.follow(1.005, 110, 100)); // within 10 ms: nothing changes
        QCOMPARE(warp.getMouseDeltaX(), 0.0);
        QVERIFY(warp.follow(1.02, 120, 100));
        // Both moves in one sample measured from 100, averaged with the
        // first call's none: the refused call left no sample of its own.
        QCOMPARE(warp.getMouseDeltaX(), 10.0);
    }

    // From warping (X11) to following: the pointer was left at the target.
    void followAfterAWarpMeasuresFromTheTarget() {
        PointerWarp warp;
        QVERIFY(warp.warp(1.0, 10, 10, 200, 100));
        QVERIFY(warp.follow(1.02, 230, 100));
        QCOMPARE(warp.getMouseDeltaX(), 30.0); // not 220, from where it was before
    }

    void move_data() {
        QTest::addColumn<QList<QPointF>>("motions");
        QTest::addColumn<QPointF>("delta");
        QTest::addRow("held still") << QList<QPointF>{{0, 0}, {0, 0}} << QPointF(0, 0);
        QTest::addRow("one motion of 40") << QList<QPointF>{{0, 0}, {0, -40}} << QPointF(0, -40);
        // These are displacements, not positions. 13.5 + 12.5 = 26 passes 25 only at the second
        // sample, so the mean is 26 / 2.
        QTest::addRow("fractions are kept")
            << QList<QPointF>{{12.5, 0}, {13.5, 0}} << QPointF(13, 0);
    }

    void move() {
        QFETCH(QList<QPointF>, motions);
        QFETCH(QPointF, delta);
        PointerWarp warp;
        double now = 1.0;
        for (const QPointF& motion : motions) {
            QVERIFY(warp.move(now, float(motion.x()), float(motion.y())));
            now += 0.02;
        }
        QCOMPARE(float(warp.getMouseDeltaX()), float(delta.x()));
        QCOMPARE(float(warp.getMouseDeltaY()), float(delta.y()));
        // The loop has already moved now 20 ms past the last motion, so this call comes 5 ms after
        // it and is refused.
        QVERIFY(!warp.move(now - 0.015, 50, 50));
        QCOMPARE(float(warp.getMouseDeltaX()), float(delta.x()));
    }

    // A pointer let go after a lock moves on from wherever it is then.
    void followAfterAMoveStartsAfresh() {
        PointerWarp warp;
        QVERIFY(warp.follow(1.0, 100, 100));
        QVERIFY(warp.move(1.02, 40, 0));
        // The move has to drop the position that follow() remembered: measured from (100, 100),
        // this sample would be (400, 400) and would be the whole delta.
        QVERIFY(warp.follow(1.04, 500, 500));
        QCOMPARE(warp.getMouseDeltaX(), 20.0); // (0 + 40) / 2, no jump to 500
        QCOMPARE(warp.getMouseDeltaY(), 0.0);
    }

    // x is added to the corner and y subtracted from it, as y counts upwards here and downwards on
    // the screen: (10, 20) from (100, 400) gives (110, 380).
    void screenTarget_data() {
        QTest::addColumn<QPoint>("bottomLeft");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QPoint>("expected");
        QTest::addRow("on the surface") << QPoint(100, 400) << 10 << 20 << QPoint(110, 380);
        QTest::addRow("left of and below it")
            << QPoint(100, 400) << -150 << -30 << QPoint(-50, 430);
        // Both results land exactly on a limit without being cut: 1 + (intMax - 1) and -1 -
        // intMax.
        QTest::addRow("up to the int range")
            << QPoint(1, -1) << intMax - 1 << intMax << QPoint(intMax, intMin);
        QTest::addRow("x past the int range")
            << QPoint(100, 400) << intMax << 0 << QPoint(intMax, 400);
        QTest::addRow("x below the int range")
            << QPoint(-100, 0) << intMin << 0 << QPoint(intMin, 0);
        QTest::addRow("y up past the int range")
            << QPoint(0, -400) << 0 << intMax << QPoint(0, intMin);
        // Negating intMin already leaves the int range before 400 is added, so the sum needs a
        // wider type before it is limited to intMax.
        QTest::addRow("y down past the int range")
            << QPoint(0, 400) << 0 << intMin << QPoint(0, intMax);
    }

    void screenTarget() {
        QFETCH(QPoint, bottomLeft);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QPoint, expected);
        QCOMPARE(PointerWarp::screenTarget(bottomLeft, x, y), expected);
    }
};

QTEST_GUILESS_MAIN(PointerWarpTest)
#include "tst_pointerwarp.moc"
