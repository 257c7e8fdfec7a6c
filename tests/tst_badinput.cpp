// Bad and extreme input at the widget's public boundary, and listeners that
// throw: documented behaviour, nothing lost, the widget usable afterwards.

#include "support/Compat.h"
#include "support/LeakCheck.h"
#include "support/Platform.h"
#include "support/Probe.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

using ovtest::Journal;
using ovtest::Probe;
using ovtest::ToolkitUnwinding;

namespace {

QWidget* surfaceOf(QWidget& widget) {
    return widget.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).first();
}

struct Thrown {};

void sendKey(QWidget* to, QEvent::Type type, int key) {
    QKeyEvent event(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

void sendMouse(QWidget* to, QEvent::Type type, QPointF position, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, position, position, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

// A shown widget with one probe that has been created.
struct Shown {
    ov::OVWidget widget;
    Probe* probe = new Probe(QStringLiteral("A"));
    QList<QSize> sizes; // what reshape saw
    int creates = 0;

    explicit Shown(QSize size = QSize(200, 150)) {
        probe->onCreate = [this](ov::OVRenderArea&) { ++creates; };
        probe->onReshape = [this](ov::OVRenderArea& area) {
            sizes << QSize(area.getWidth(), area.getHeight());
        };
        widget.addRenderListener(*probe);
        widget.resize(size);
        widget.move(900, 700);
        widget.show();
    }
    // Shown, created, and past its first frame.
    bool ready() {
        return QTest::qWaitForWindowExposed(&widget) && QTest::qWaitFor([] {
                   return Journal::current()->calls.contains(QStringLiteral("A.render"));
               });
    }
    // Whether repaint() reaches the probe's render. The toolkit defers a
    // repaint() that comes within a frame interval of the last composition
    // (Qt 6), which a slow machine may keep doing while the deferred paint of
    // the previous attempt composes; so the pause grows from one attempt to the
    // next. inRepaint tells a listener that it is called from this repaint().
    bool frameWorks(Journal& journal) { return !frame(journal).isEmpty(); }
    // The calls of the first repaint() that painted at once.
    QString frame(Journal& journal) {
        for (int attempt = 1; attempt <= 8; ++attempt) {
            QTest::qWait(30 * attempt);
            journal.take();
            repaintNow();
            const QString calls = journal.take();
            if (calls.contains(QStringLiteral(".render")))
                return calls;
        }
        return QString();
    }
    void repaintNow() {
        inRepaint = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{inRepaint};
        surfaceOf(widget)->repaint();
    }
    bool inRepaint = false;
};

} // namespace

class BadInputTest : public QObject {
    Q_OBJECT

    Journal journal;

private Q_SLOTS:
    void init() { journal.start(); }

    void cleanup() { journal.verifyClean(); }

    // The error names the value; the timer is left exactly as it was.
    void badInterval_data() {
        QTest::addColumn<float>("seconds");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("named");
        const float inf = std::numeric_limits<float>::infinity();
        const float denorm = std::numeric_limits<float>::denorm_min();
        QTest::addRow("-inf, running") << -inf << true << "-inf";
        QTest::addRow("nan, stopped") << std::numeric_limits<float>::quiet_NaN() << false << "nan";
        QTest::addRow("negative denormal, running") << -denorm << true << "-1.4";
        QTest::addRow("float max, stopped") << std::numeric_limits<float>::max() << false << "3.4";
        QTest::addRow("just past int ms, running") << 2147484.0f << true << "2147484";
        QTest::addRow("-0.5, stopped") << -0.5f << false << "-0.5";
    }

    void badInterval() {
        QFETCH(float, seconds);
        QFETCH(bool, running);
        QFETCH(QString, named);
        Shown shown;
        QVERIFY(shown.ready());
        if (running)
            shown.widget.renderPeriodically(0.004f);
        try {
            shown.widget.renderPeriodically(seconds);
            QFAIL("no exception");
        } catch (const ov::Exception& e) {
            QCOMPARE(e.getCode(), 3);
            QVERIFY2(QString::fromUtf8(e.what()).contains(named), e.what());
        }
        QTest::qWait(30);
        journal.take();
        if (running) {
            // Frames go on coming, as fast as the platform lets them: Wayland
            // holds each one back until the compositor takes it.
            int frames = 0;
            QTRY_VERIFY_WITH_TIMEOUT(
                (frames += int(journal.take().count(QStringLiteral("A.render")))) > 5, 10000);
        } else {
            QTest::qWait(150);
            QCOMPARE(journal.take().count(QStringLiteral("A.render")), 0);
        }
    }

    // Extremes that are valid: the smallest positive float is 1 ms, -0 is 0 ms.
    void extremeButValidInterval_data() {
        QTest::addColumn<float>("seconds");
        QTest::addRow("denormal") << std::numeric_limits<float>::denorm_min();
        QTest::addRow("-0") << -0.0f;
    }

    void extremeButValidInterval() {
        QFETCH(float, seconds);
        Shown shown;
        QVERIFY(shown.ready());
        shown.widget.renderPeriodically(seconds);
        QTRY_VERIFY(journal.calls.count(QStringLiteral("A.render")) > 10);
    }

    void hasKeyWithAnyInt_data() {
        QTest::addColumn<int>("key");
        QTest::addRow("INT_MIN") << INT_MIN;
        QTest::addRow("INT_MAX") << INT_MAX;
        QTest::addRow("-1") << -1;
        QTest::addRow("0") << 0;
        QTest::addRow("KEY_F1") << int(ov::KEY_F1);
        QTest::addRow("past KEY_BACKSPACE") << int(ov::KEY_BACKSPACE) + 1;
        QTest::addRow("Key_unknown") << int(Qt::Key_unknown);
    }

    void hasKeyWithAnyInt() {
        QFETCH(int, key);
        Shown shown;
        bool held = true;
        shown.probe->onRender = [&held, key](ov::OVRenderArea& area) { held = area.hasKey(key); };
        QVERIFY(shown.ready());
        QVERIFY(!shown.widget.hasKey(key));
        QVERIFY(shown.frameWorks(journal));
        QVERIFY(!held);
    }

    // The layout never gives the surface less than 130 x 100.
    void minimumSizeSurface() {
        Shown shown(QSize(1, 1));
        QVERIFY(shown.ready());
        QCOMPARE(shown.sizes.last(), QSize(130, 100));
        QCOMPARE(surfaceOf(shown.widget)->size(), QSize(130, 100));
        QVERIFY(shown.frameWorks(journal));
    }

    // A host may lift the minimum and squeeze the widget to nothing.
    void zeroSizeSurface() {
        QWidget window;
        window.resize(300, 200);
        Probe* probe = new Probe(QStringLiteral("A"));
        QList<QSize> sizes;
        probe->onReshape = [&sizes](ov::OVRenderArea& area) {
            sizes << QSize(area.getWidth(), area.getHeight());
        };
        auto* widget = new ov::OVWidget;
        widget->setParent(&window);
        widget->addRenderListener(*probe);
        widget->setGeometry(0, 0, 200, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!sizes.isEmpty());

        widget->setMinimumSize(0, 0);
        widget->setGeometry(0, 0, 0, 0);
        QCOMPARE(widget->getWidth(), 0);
        QCOMPARE(widget->getHeight(), 0);
        surfaceOf(*widget)->repaint();
        QCoreApplication::processEvents();
        for (const QSize& size : sizes)
            QVERIFY(size.width() >= 0 && size.height() >= 0);

        widget->setGeometry(0, 0, 180, 120);
        QTRY_COMPARE(sizes.last(), QSize(180, 120));
        bool painted = false;
        for (int attempt = 1; attempt <= 8 && !painted; ++attempt) {
            QTest::qWait(30 * attempt);
            journal.take();
            surfaceOf(*widget)->repaint();
            painted = journal.take().contains(QStringLiteral("A.render"));
        }
        QVERIFY(painted);
        QCOMPARE(journal.calls.count(QStringLiteral("A.create")), 0); // created once, earlier
    }

    void resizeStorm() {
        Shown shown;
        QVERIFY(shown.ready());
        shown.widget.renderPeriodically(0.0f);
        for (int i = 0; i < 300; ++i) {
            shown.widget.resize(130 + (i * 37) % 500, 100 + (i * 53) % 400);
            if (i % 10 == 0)
                QCoreApplication::processEvents();
        }
        shown.widget.resize(321, 234);
        QTRY_COMPARE(shown.sizes.last(), QSize(321, 234));
        journal.take();
        QTRY_VERIFY(journal.calls.count(QStringLiteral("A.render")) > 3); // the timer goes on
        shown.widget.stopRenderPeriodically();
        QVERIFY(shown.frameWorks(journal));
        QCOMPARE(shown.creates, 1);
        QSignalSpy finished(&shown.widget, &ov::OVWidget::finishedRendering);
        shown.widget.stopRendering();
        QCOMPARE(finished.count(), 1);
    }

    void showHideStorm() {
        Shown shown;
        QVERIFY(shown.ready());
        shown.widget.renderPeriodically(0.0f);
        for (int i = 0; i < 100; ++i) {
            shown.widget.setVisible(i % 2 != 0);
            if (i % 3 == 0)
                QCoreApplication::processEvents();
        }
        shown.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.widget));
        journal.take();
        QTRY_VERIFY(journal.calls.count(QStringLiteral("A.render")) > 3);
        shown.widget.stopRenderPeriodically();
        QVERIFY(shown.frameWorks(journal));
        shown.widget.hide();
        QCoreApplication::processEvents();
        shown.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.widget));
        shown.widget.renderPeriodically(0.0f);
        QTRY_VERIFY(journal.calls.contains(QStringLiteral("A.render")));
        QCOMPARE(shown.creates, 1);
        QSignalSpy finished(&shown.widget, &ov::OVWidget::finishedRendering);
        shown.widget.stopRendering();
        QCOMPARE(finished.count(), 1);
    }

    // Codes no table knows are held as they are; nothing else changes.
    void keyCodesOutsideEveryTable_data() {
        QTest::addColumn<int>("code");
        QTest::addRow("Key_unknown") << int(Qt::Key_unknown);
        QTest::addRow("INT_MAX") << INT_MAX;
        QTest::addRow("INT_MIN") << INT_MIN;
        QTest::addRow("-1") << -1;
        QTest::addRow("0") << 0;
        QTest::addRow("below the special keys") << 0x00ffffff;
        QTest::addRow("past every Qt key") << 0x7000000;
    }

    void keyCodesOutsideEveryTable() {
        QFETCH(int, code);
        Shown shown;
        QVERIFY(shown.ready());
        QWidget* surface = surfaceOf(shown.widget);
        sendKey(surface, QEvent::KeyRelease, code); // a release never pressed
        QVERIFY(!shown.widget.hasKey(code));
        sendKey(surface, QEvent::KeyPress, code);
        QVERIFY(shown.widget.hasKey(code));
        for (int other : {INT_MIN, -1, 0, int(ov::KEY_F1), int(ov::KEY_ESCAPE), INT_MAX})
            if (other != code)
                QVERIFY(!shown.widget.hasKey(other));
        sendKey(surface, QEvent::KeyRelease, code);
        QVERIFY(!shown.widget.hasKey(code));
        QVERIFY(shown.frameWorks(journal));
    }

    // Many distinct keys at once, all let go again.
    void keyStorm() {
        Shown shown;
        QVERIFY(shown.ready());
        QWidget* surface = surfaceOf(shown.widget);
        for (int code = 0; code < 20000; ++code)
            sendKey(surface, QEvent::KeyPress, code * 4099);
        QVERIFY(shown.widget.hasKey(19999 * 4099));
        for (int code = 0; code < 20000; ++code)
            sendKey(surface, QEvent::KeyRelease, code * 4099);
        for (int code : {0, 4099, 19999 * 4099})
            QVERIFY(!shown.widget.hasKey(code));
        QVERIFY(shown.frameWorks(journal));
    }

    // Far beyond the surface, but within what the window system can report.
    void mouseFarOutside_data() {
        QTest::addColumn<QPointF>("position");
        QTest::addRow("far left, above") << QPointF(-32768, -32768);
        QTest::addRow("far right, below") << QPointF(32767, 32767);
        QTest::addRow("a million off") << QPointF(1.0e6, -1.0e6);
        QTest::addRow("fractions off the edge") << QPointF(-0.4, 149.6);
    }

    void mouseFarOutside() {
        QFETCH(QPointF, position);
        Shown shown;
        QVERIFY(shown.ready());
        QWidget* surface = surfaceOf(shown.widget);
        const int height = surface->height();
        sendMouse(surface, QEvent::MouseButtonPress, position, Qt::RightButton, Qt::RightButton);
        sendMouse(surface, QEvent::MouseMove, position, Qt::NoButton, Qt::RightButton);
        const QPoint p = position.toPoint();
        QCOMPARE(shown.widget.getMouseX(), p.x());
        QCOMPARE(shown.widget.getMouseY(), height - 1 - p.y());
        QVERIFY(shown.widget.hasMouseKey(ov::MOUSE_RIGHT));
        sendMouse(surface, QEvent::MouseButtonRelease, position, Qt::RightButton, Qt::NoButton);
        QVERIFY(!shown.widget.hasMouseKey(ov::MOUSE_RIGHT));
        QVERIFY(shown.frameWorks(journal));
    }

    // Synthetic events may carry any position: it is rounded and kept within
    // the int range, with the bottom-left origin worked out without overflow.
    void mouseBeyondTheIntRange_data() {
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QPoint>("expected"); // y from a surface of height h, as h - 1 - y
        QTest::addRow("beyond both ends") << QPointF(1.0e12, -1.0e12) << QPoint(INT_MAX, INT_MAX);
        QTest::addRow("x below the int range")
            << QPointF(-1.0e12, -5.0e11) << QPoint(INT_MIN, INT_MAX);
        QTest::addRow("y at INT_MIN") << QPointF(0, double(INT_MIN)) << QPoint(0, INT_MAX);
    }

    void mouseBeyondTheIntRange() {
        QFETCH(QPointF, position);
        QFETCH(QPoint, expected);
        Shown shown;
        QVERIFY(shown.ready());
        QWidget* surface = surfaceOf(shown.widget);
        sendMouse(surface, QEvent::MouseMove, position, Qt::NoButton, Qt::NoButton);
        QCOMPARE(shown.widget.getMouseX(), expected.x());
        QCOMPARE(shown.widget.getMouseY(), expected.y());
        QVERIFY(shown.frameWorks(journal));
    }

    // Targets at the ends of int, from the host and from inside a frame: the
    // smoothed delta stays finite, the pointer stays on the screen, frames go on.
    void setMousePointerAtIntExtremes_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addRow("min, min") << INT_MIN << INT_MIN;
        QTest::addRow("max, max") << INT_MAX << INT_MAX;
        QTest::addRow("min, max") << INT_MIN << INT_MAX;
        QTest::addRow("max, min") << INT_MAX << INT_MIN;
        QTest::addRow("0, min") << 0 << INT_MIN;
        QTest::addRow("-1, -1") << -1 << -1;
    }

    void setMousePointerAtIntExtremes() {
        QFETCH(int, x);
        QFETCH(int, y);
        Shown shown;
        QVERIFY(shown.ready());
        QTest::qWait(30); // past the warp's 10 ms spacing
        const int fromX = shown.widget.getMouseX(), fromY = shown.widget.getMouseY();
        shown.widget.setMousePointer(x, y);
        if (ovtest::onWayland()) {
            // The pointer stays put, and has not moved since: no displacement.
            QCOMPARE(shown.widget.getMouseDeltaX(), 0.0);
            QCOMPARE(shown.widget.getMouseDeltaY(), 0.0);
        } else {
            QCOMPARE(shown.widget.getMouseDeltaX(), double(float(double(fromX) - double(x))));
            QCOMPARE(shown.widget.getMouseDeltaY(), double(float(double(fromY) - double(y))));
            QVERIFY(shown.widget.screen()->virtualGeometry().contains(QCursor::pos()));
        }

        bool warped = false;
        shown.probe->onRender = [&warped, x, y](ov::OVRenderArea& area) {
            area.setMousePointer(y, x);
            warped = std::isfinite(area.getMouseDeltaX()) && std::isfinite(area.getMouseDeltaY());
        };
        QTest::qWait(20);
        QVERIFY(shown.frameWorks(journal));
        QVERIFY(warped);
        QCoreApplication::processEvents();
        QVERIFY(ovtest::onWayland() ||
                shown.widget.screen()->virtualGeometry().contains(QCursor::pos()));
        QVERIFY(shown.frameWorks(journal));
        shown.probe->onRender = nullptr;
        // The cursor shown again lets a locked pointer go, at the far target.
        shown.widget.setShowCursor(false);
        shown.widget.setShowCursor(true);
        if (!ovtest::onWayland())
            QCursor::setPos(shown.widget.mapToGlobal(QPoint(10, 10))); // not over other windows
    }

    // A listener throws once from one callback; the exception leaves through
    // the call or the turn of the event loop that caused the callback, and
    // the next frame works.
    void listenerThatThrows_data() {
        QTest::addColumn<QString>("callback");
        QTest::addRow("create, through resize()") << "create";
        QTest::addRow("reshape, through resize()") << "reshape";
        QTest::addRow("render, through repaint()") << "render";
        QTest::addRow("stop, through stopRendering()") << "stop";
        QTest::addRow("stop, through deleteRenderListener()") << "remove";
    }

    void listenerThatThrows() {
        QFETCH(QString, callback);
        Shown shown;
        QVERIFY(shown.ready());
        Probe* thrower = new Probe(QStringLiteral("T"));
        bool armed = true;
        const Probe::Action once = [&armed, &shown, callback](ov::OVRenderArea&) {
            // A render only throws from inside the test's own repaint().
            if (armed && (callback != QLatin1String("render") || shown.inRepaint)) {
                armed = false;
                throw Thrown();
            }
        };
        if (callback == QLatin1String("create"))
            thrower->onCreate = once;
        shown.widget.addRenderListener(*thrower);
        if (callback != QLatin1String("create")) {
            shown.widget.resize(210, 160);
            QTRY_VERIFY(journal.calls.contains(QStringLiteral("T.reshape")));
        }
        if (callback == QLatin1String("reshape"))
            thrower->onReshape = once;
        else if (callback == QLatin1String("render"))
            thrower->onRender = once;
        else if (callback != QLatin1String("create"))
            thrower->onStop = once;
        journal.take();

        QSignalSpy finished(&shown.widget, &ov::OVWidget::finishedRendering);
        if (callback == QLatin1String("create") || callback == QLatin1String("reshape")) {
            // A shown surface takes up a new size at the next turn, outside
            // the toolkit's layout of the window: the exception leaves
            // through the event loop there.
            shown.widget.resize(230, 170);
            bool threw = false;
            try {
                ToolkitUnwinding unwinding;
                QTRY_VERIFY(!armed);
            } catch (const Thrown&) {
                threw = true;
            }
            QVERIFY(threw);
            // The next resize offers create again to the one that threw in it.
            shown.widget.resize(240, 180);
            QTRY_VERIFY(journal.calls.contains(QStringLiteral("T.reshape")));
            QCOMPARE(journal.calls.count(QStringLiteral("T.create")),
                     callback == QLatin1String("create") ? 2 : 0);
            QCOMPARE(shown.frame(journal), QStringLiteral("A.render T.render"));
        } else if (callback == QLatin1String("render")) {
            bool threw = false;
            for (int attempt = 1; attempt <= 8 && !threw; ++attempt) {
                QTest::qWait(30 * attempt);
                journal.take();
                try {
                    ToolkitUnwinding unwinding;
                    shown.repaintNow();
                } catch (const Thrown&) {
                    threw = true;
                }
            }
            QVERIFY(threw);
            QCOMPARE(journal.take(), QStringLiteral("A.render T.render"));
            QCOMPARE(shown.frame(journal), QStringLiteral("A.render T.render"));
        } else if (callback == QLatin1String("stop")) {
            QVERIFY_THROWS_EXCEPTION(Thrown, shown.widget.stopRendering());
            // Every listener had its stop, and rendering ended all the same.
            QCOMPARE(journal.take(), QStringLiteral("A.stop T.stop"));
            QCOMPARE(finished.count(), 1);
            QTest::qWait(100);
            shown.repaintNow();
            QCoreApplication::processEvents();
            QCOMPARE(journal.take(), QString());
            return;
        } else {
            QVERIFY_THROWS_EXCEPTION(Thrown, shown.widget.deleteRenderListener(*thrower));
            QCOMPARE(journal.take(), QStringLiteral("T.stop T.deleted"));
            QCOMPARE(shown.frame(journal), QStringLiteral("A.render"));
        }
        // Outside a paint the stop is announced at once: no paint was left
        // marked as under way by the exception.
        shown.widget.stopRendering();
        QCOMPARE(finished.count(), 1);
    }
};

OV_TEST_MAIN(BadInputTest)
#include "tst_badinput.moc"
