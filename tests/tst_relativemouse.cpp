// The relative mouse mode with the real pointer, moved by xdotool in relative
// steps: every motion is counted once whatever the frame rate, with raw
// motion and with the warp that stands in where the server has none; the
// pointer is held in the view, let go when the view loses the keyboard, and
// taken back by a click.

#include "support/LeakCheck.h"
#include "support/Platform.h"
#include "support/Surface.h"
#include "support/TestHook.h"
#include "support/Xdotool.h"

#include "ov/widget/OVWidgetPrivate.h"

#include <ov/widget/OVWidget.h>

#include <QCursor>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <memory>
#include <mutex>

using ov::RelativeSource;
using ov::TestHook;
using ovtest::xdotool;

Q_DECLARE_METATYPE(ov::RelativeSource)

namespace {

// Adds up each frame's deltas, on whichever thread the frames run.
class Look : public ov::OVRenderListener {
public:
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea& area) override {
        const std::lock_guard<std::mutex> hold(lock);
        if (askRelative) {
            askRelative = false;
            area.setRelativeMouse(true);
            askedSeen = area.isRelativeMouse();
        }
        sum += QPointF(area.getMouseDeltaX(), area.getMouseDeltaY());
        ++frames;
    }
    void stop(ov::OVRenderArea&) override {}

    QPointF total() {
        const std::lock_guard<std::mutex> hold(lock);
        return sum;
    }
    int frameCount() {
        const std::lock_guard<std::mutex> hold(lock);
        return frames;
    }
    void reset() {
        const std::lock_guard<std::mutex> hold(lock);
        sum = QPointF();
    }
    void askForRelative() {
        const std::lock_guard<std::mutex> hold(lock);
        askRelative = true;
    }
    bool sawAsked() {
        const std::lock_guard<std::mutex> hold(lock);
        return askedSeen;
    }

private:
    std::mutex lock;
    QPointF sum;
    int frames = 0;
    bool askRelative = false;
    bool askedSeen = false;
};

RelativeSource sourceOf(ov::OVWidget& view) {
    return ov::OVWidgetPrivate::of(view).relativeSource();
}

QString number(int value) {
    return QString::number(value);
}

QString text(QPointF p) {
    return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
}

} // namespace

class RelativeMouseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    ov::OVWidget* view = nullptr;
    QLineEdit* edit = nullptr;
    Look* look = nullptr;

    // `count` steps of `step` on the screen (y down), one xdotool call each.
    static bool steps(QPoint step, int count) {
        for (int i = 0; i < count; ++i)
            if (!xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                          number(step.x()), number(step.y())}))
                return false;
        return true;
    }

    bool waitFrames(int count) {
        const int until = look->frameCount() + count;
        return QTest::qWaitFor([&] { return look->frameCount() >= until; }, 20000);
    }

    QPoint viewCentre() const {
        return view->mapToGlobal(QPoint(view->width() / 2, view->height() / 2));
    }

    void relativeOn(RelativeSource source) {
        TestHook::forceWarpFallback(source == RelativeSource::Warp);
        view->setRelativeMouse(true);
        QVERIFY(view->isRelativeMouse());
        if (ovtest::onWayland()) {
            // The compositor locks on a click into a window that has the keyboard.
            QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
            QTRY_COMPARE_WITH_TIMEOUT(sourceOf(*view), source, 10000);
        }
        QCOMPARE(sourceOf(*view), source);
        QVERIFY(waitFrames(3));
        look->reset();
    }

    // The deltas add up to the motion sent, and stay there: nothing repeated.
    void expectTotal(QPointF expected, double tolerance) {
        const auto near = [&] {
            const QPointF d = look->total() - expected;
            return std::abs(d.x()) <= tolerance && std::abs(d.y()) <= tolerance;
        };
        QVERIFY2(QTest::qWaitFor(near, 10000),
                 qPrintable(text(look->total()) + QStringLiteral(" for ") + text(expected)));
        QVERIFY(waitFrames(10));
        QVERIFY2(near(),
                 qPrintable(text(look->total()) + QStringLiteral(" for ") + text(expected)));
    }

private Q_SLOTS:
    void initTestCase() {
        if (!xdotool({QStringLiteral("version")}))
            QSKIP("xdotool is not installed");
        if (ovtest::onWayland())
            QVERIFY(xdotool(
                {QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")}));
    }

    void init() {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        view = new ovtest::Widget;
        edit = new QLineEdit;
        layout->addWidget(view, 1);
        layout->addWidget(edit);
        look = new Look;
        view->addRenderListener(*look);
        window->resize(640, 520);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // On Wayland the X pointer under the compositor's window carries the
        // motion: in its middle, it has room on every side.
        if (ovtest::onWayland())
            QVERIFY(xdotool(
                {QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300")}));
        if (!ovtest::onWayland()) {
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            const QPoint centre = viewCentre();
            QVERIFY(xdotool({QStringLiteral("mousemove"), number(centre.x()), number(centre.y())}));
            QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), centre, 10000);
        }
        view->renderPeriodically(1.0f / 60.0f);
        QVERIFY(waitFrames(3));
    }

    void cleanup() {
        xdotool({QStringLiteral("mouseup"), QStringLiteral("3")});
        window.reset();
        view = nullptr;
        edit = nullptr;
        look = nullptr;
        TestHook::forceWarpFallback(false);
    }

    void sources_data() {
        QTest::addColumn<RelativeSource>("source");
        if (ovtest::onWayland()) {
            QTest::addRow("locked pointer") << RelativeSource::Lock;
        } else {
            QTest::addRow("raw motion") << RelativeSource::RawMotion;
            QTest::addRow("warp") << RelativeSource::Warp;
        }
    }

    // The same motion gives the same total unpaced and at 30 frames a second.
    void totalAtTwoRates_data() { sources_data(); }
    void totalAtTwoRates() {
        QFETCH(RelativeSource, source);
        relativeOn(source);
        const QPoint step(7, -4); // right and up on the screen
        const int count = 15;
        const QPointF expected(step.x() * count, -step.y() * count); // y up
        QList<QPointF> totals;
        for (const float interval : {0.0f, 1.0f / 30.0f}) {
            view->renderPeriodically(interval);
            QVERIFY(waitFrames(3));
            look->reset();
            QVERIFY(steps(step, count));
            expectTotal(expected, 1.0);
            if (QTest::currentTestFailed())
                return;
            totals << look->total();
        }
        QVERIFY2(std::abs(totals[0].x() - totals[1].x()) <= 1.0 &&
                     std::abs(totals[0].y() - totals[1].y()) <= 1.0,
                 qPrintable(text(totals[0]) + QStringLiteral(" against ") + text(totals[1])));
    }

    // At rest nothing is counted, the spot's warps included; a motion that
    // would take the pointer out of the view is counted whole, and the
    // pointer is back in the view's middle.
    void heldInTheView_data() { sources_data(); }
    void heldInTheView() {
        QFETCH(RelativeSource, source);
        OV_SKIP_ON_WAYLAND("read where the pointer is");
        relativeOn(source);
        QCOMPARE(ovtest::surfaceOf(*view)->cursor().shape(), Qt::BlankCursor);
        QVERIFY(waitFrames(30));
        QCOMPARE(look->total(), QPointF(0, 0));
        QVERIFY(steps(QPoint(120, 90), 3)); // 360 px right: off the view's 320
        expectTotal(QPointF(360, -270), 1.0);
        QTRY_COMPARE(QCursor::pos(), viewCentre());
        QVERIFY(waitFrames(30));
        expectTotal(QPointF(360, -270), 1.0);
    }

    // A held button gives the toolkit a grab of the pointer, which must not
    // keep the motion from the view: mouse-look is often a right drag.
    void whileAButtonIsHeld_data() { sources_data(); }
    void whileAButtonIsHeld() {
        QFETCH(RelativeSource, source);
        relativeOn(source);
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("3")}));
        QTRY_VERIFY(view->hasMouseKey(ov::MOUSE_RIGHT));
        look->reset();
        QVERIFY(steps(QPoint(9, 6), 10));
        expectTotal(QPointF(90, -60), 1.0);
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("3")}));
        QTRY_VERIFY(!view->hasMouseKey(ov::MOUSE_RIGHT));
    }

    // Focus loss lets the pointer go: the cursor is shown, motion is not
    // counted and the pointer stays where it went; a click into the view
    // takes it back without counting the way from the click to the middle.
    void focusLossLetsGo_data() { sources_data(); }
    void focusLossLetsGo() {
        QFETCH(RelativeSource, source);
        relativeOn(source);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTRY_COMPARE(sourceOf(*view), RelativeSource::None);
        QCOMPARE(ovtest::surfaceOf(*view)->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(view->isRelativeMouse());
        QVERIFY(steps(QPoint(60, 30), 1));
        if (!ovtest::onWayland())
            QTRY_COMPARE(QCursor::pos(), viewCentre() + QPoint(60, 30));
        QVERIFY(waitFrames(20));
        QCOMPARE(look->total(), QPointF(0, 0));
        if (!ovtest::onWayland())
            QCOMPARE(QCursor::pos(), viewCentre() + QPoint(60, 30)); // not put back

        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_COMPARE_WITH_TIMEOUT(sourceOf(*view), source, 10000);
        QCOMPARE(ovtest::surfaceOf(*view)->cursor().shape(), Qt::BlankCursor);
        if (!ovtest::onWayland())
            QTRY_COMPARE(QCursor::pos(), viewCentre());
        QVERIFY(waitFrames(20));
        QCOMPARE(look->total(), QPointF(0, 0));
        QVERIFY(steps(QPoint(-10, 5), 4));
        expectTotal(QPointF(-40, -20), 1.0);
    }

    // A listener asks for it from its frame, on either thread; the host
    // switches it off, and the cursor comes back.
    void fromAListener() {
        look->askForRelative();
        QTRY_VERIFY(look->sawAsked());
        QVERIFY(view->isRelativeMouse());
        if (ovtest::onWayland())
            QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY_WITH_TIMEOUT(sourceOf(*view) != RelativeSource::None, 10000);
        QCOMPARE(ovtest::surfaceOf(*view)->cursor().shape(), Qt::BlankCursor);
        view->setRelativeMouse(false);
        QVERIFY(!view->isRelativeMouse());
        QCOMPARE(sourceOf(*view), RelativeSource::None);
        QCOMPARE(ovtest::surfaceOf(*view)->cursor().shape(), Qt::ArrowCursor);
    }
};

OV_TEST_MAIN(RelativeMouseTest)
#include "tst_relativemouse.moc"
