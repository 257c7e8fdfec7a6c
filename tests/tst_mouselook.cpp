// Mouse-look with the real pointer, moved by xdotool: a listener hides the
// cursor and calls setMousePointer every frame. On X11 the pointer is warped
// back each time; on Wayland, where no client may move it, it is followed,
// and locked to the surface once the compositor grants that.

#include "support/LeakCheck.h"
#include "support/Platform.h"
#include "support/Probe.h"
#include "support/Surface.h"
#include "support/Xdotool.h"

#include "ov/widget/OVWidgetPrivate.h"
#include "ov/widget/input/WaylandPointerLock.h"

#include <ov/widget/OVWidget.h>

#include <QtTest>

#include <cmath>
#include <memory>

using ovtest::Journal;
using ovtest::Probe;
using ovtest::xdotool;

namespace {

QString number(int value) {
    return QString::number(value);
}

} // namespace

class MouseLookTest : public QObject {
    Q_OBJECT

    Journal journal;
    std::unique_ptr<ov::OVWidget> widget;
    QList<QPointF> deltas; // one per frame
    QPoint centre;         // bottom-left origin
    bool looking = true;

    bool lockHeld() {
        auto& d = ov::OVWidgetPrivate::of(*widget);
        return d.pointerLock && d.pointerLock->isLocked();
    }

    QPoint mouse() const { return QPoint(widget->getMouseX(), widget->getMouseY()); }
    QPoint bottomLeft(QPoint topLeft) const {
        return QPoint(topLeft.x(), widget->height() - 1 - topLeft.y());
    }
    // Moves the pointer by `step` on the screen, y down.
    static bool moveBy(QPoint step) {
        return xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                        number(step.x()), number(step.y())});
    }

    // Waits for `count` more frames.
    bool frames(int count) {
        const qsizetype until = deltas.size() + count;
        return QTest::qWaitFor([&] { return deltas.size() >= until; }, 10000);
    }

    // Clicks into the surface, which is when a compositor tends to lock.
    bool lockOnWayland() {
        if (!ovtest::onWayland())
            return true;
        if (!xdotool({QStringLiteral("click"), QStringLiteral("1")}))
            return false;
        return QTest::qWaitFor([&] { return lockHeld(); }, 5000);
    }

private Q_SLOTS:
    void initTestCase() {
        if (!xdotool({QStringLiteral("version")}))
            QSKIP("xdotool is not installed");
        // Into the compositor's window, which fills the top-left of the X
        // screen (scripts/wayland.sh), before anything locks the pointer.
        if (ovtest::onWayland())
            QVERIFY(xdotool(
                {QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")}));
    }

    // A shown widget with the pointer resting in its middle, in mouse-look.
    void init() {
        journal.start();
        deltas.clear();
        centre = QPoint();
        looking = true;
        widget = std::make_unique<ovtest::Widget>();
        widget->resize(640, 480);
        auto* look = new Probe(QStringLiteral("look"));
        look->onRender = [this](ov::OVRenderArea& area) {
            if (centre.isNull() || !looking)
                return;
            area.setMousePointer(centre.x(), centre.y());
            deltas << QPointF(area.getMouseDeltaX(), area.getMouseDeltaY());
        };
        widget->addRenderListener(*look);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        // Only relative moves on Wayland: the compositor's pointer does not
        // follow the X pointer while it is locked, so the two part.
        const QPoint middle(widget->width() / 2, widget->height() / 2);
        if (ovtest::onWayland()) {
            QVERIFY(moveBy(QPoint(1, 1)));
            QTRY_VERIFY_WITH_TIMEOUT(mouse() != QPoint(0, 0), 10000);
        } else {
            const QPoint global = widget->mapToGlobal(middle + QPoint(7, 7));
            QVERIFY(xdotool({QStringLiteral("mousemove"), number(global.x()), number(global.y())}));
            QTRY_COMPARE_WITH_TIMEOUT(mouse(), bottomLeft(middle + QPoint(7, 7)), 10000);
        }
        const QPoint step = bottomLeft(middle) - mouse();
        QVERIFY(moveBy(QPoint(step.x(), -step.y())));
        QTRY_COMPARE_WITH_TIMEOUT(mouse(), bottomLeft(middle), 10000);
        centre = mouse();
        widget->setShowCursor(false);
        widget->renderPeriodically(1.0f / 60.0f);
        QVERIFY(frames(3));
    }

    void cleanup() {
        widget.reset();
        journal.verifyClean();
    }

    void stillMouseGivesNoDisplacement() {
        QVERIFY(lockOnWayland());
        const qsizetype from = deltas.size();
        QVERIFY(frames(30));
        for (qsizetype i = from; i < deltas.size(); ++i)
            QCOMPARE(deltas.at(i), QPointF(0, 0));
    }

    void motion_data() {
        QTest::addColumn<QPoint>("move"); // on the screen, y down
        QTest::addRow("right") << QPoint(40, 0);
        QTest::addRow("down") << QPoint(0, 40);
        QTest::addRow("left and up") << QPoint(-30, -30);
    }

    // A move of N pixels shows as a displacement of about N (y up), averaged
    // with the frames before only when it came in pieces.
    void motion() {
        QFETCH(QPoint, move);
        if (!lockOnWayland() && ovtest::nativeSurface())
            QSKIP("the compositor did not lock the pointer to the native surface");
        if (ovtest::onWayland())
            QVERIFY(lockHeld());
        QVERIFY(frames(5));
        const QPoint before = mouse();
        const qsizetype from = deltas.size();
        if (ovtest::onWayland()) {
            QVERIFY(moveBy(move));
        } else {
            // Between frames: a warp of the next frame queued behind the move
            // would leave the toolkit only the last position to report.
            looking = false;
            QVERIFY(moveBy(move));
            QTRY_COMPARE(mouse(), centre + QPoint(move.x(), -move.y()));
            looking = true;
        }
        QVERIFY(QTest::qWaitFor([&] { return deltas.size() > from && !deltas.last().isNull(); },
                                10000));
        QVERIFY(frames(10));
        QPointF peak;
        for (qsizetype i = from; i < deltas.size(); ++i)
            if (std::hypot(deltas.at(i).x(), deltas.at(i).y()) > std::hypot(peak.x(), peak.y()))
                peak = deltas.at(i);
        const QPointF expected(move.x(), -move.y());
        const QString seen = QStringLiteral("peak (%1, %2)").arg(peak.x()).arg(peak.y());
        QVERIFY2(std::hypot(peak.x() - expected.x(), peak.y() - expected.y()) <=
                     0.4 * std::hypot(expected.x(), expected.y()),
                 qPrintable(seen));
        QVERIFY2(QPointF::dotProduct(peak, expected) > 0, qPrintable(seen));
        // At rest again the displacement comes back to zero.
        QTRY_COMPARE(deltas.last(), QPointF(0, 0));
        if (ovtest::onWayland())
            QCOMPARE(mouse(), before); // held in place by the lock
        else
            QTRY_COMPARE(mouse(), centre); // warped back
    }

    void showingTheCursorUnlocks() {
        if (!ovtest::onWayland())
            QSKIP("X11 warps the pointer instead of locking it");
        if (!lockOnWayland() && ovtest::nativeSurface())
            QSKIP("the compositor did not lock the pointer to the native surface");
        QVERIFY(lockHeld());
        widget->stopRenderPeriodically();
        widget->setShowCursor(true);
        QVERIFY(!lockHeld());
        const QPoint before = mouse();
        QVERIFY(moveBy(QPoint(25, 0)));
        // The pointer moves again, and the surface sees it.
        QTRY_COMPARE_WITH_TIMEOUT(mouse(), before + QPoint(25, 0), 10000);
    }
};

OV_TEST_MAIN(MouseLookTest)
#include "tst_mouselook.moc"
