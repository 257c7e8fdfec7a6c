// Bad and extreme input at the widget's public boundary, and listeners that
// throw: documented behaviour, nothing lost, the widget usable afterwards.

#include "support/Compat.h"
#include "support/LeakCheck.h"
#include "support/Probe.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <climits>
#include <limits>
#include <memory>

using ovtest::Journal;
using ovtest::Probe;

namespace {

QWidget* surfaceOf(QWidget& widget) {
    return widget.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).first();
}

struct Thrown {};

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
        widget.show();
    }
    // Shown, created, and past its first frame.
    bool ready() {
        return QTest::qWaitForWindowExposed(&widget) && QTest::qWaitFor([] {
                   return Journal::current()->calls.contains(QStringLiteral("A.render"));
               });
    }
    // Whether one synchronous repaint reaches the probe's render.
    bool frameWorks(Journal& journal) {
        settle();
        journal.take();
        surfaceOf(widget)->repaint();
        return journal.take().contains(QStringLiteral("A.render"));
    }
    // Qt 6 defers a repaint() that comes within a frame interval of the last
    // composition; past that it paints at once, as the throwing cases need.
    void settle() { QTest::qWait(50); }
};

} // namespace

class BadInputTest : public QObject {
    Q_OBJECT

    Journal journal;

private Q_SLOTS:
    void init() {
        journal = Journal();
        Journal::current() = &journal;
    }

    void cleanup() {
        QCOMPARE(journal.callsToDead, 0);
        QVERIFY2(journal.alive.empty(), "a listener was never deleted");
    }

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
        QTest::qWait(150);
        const int frames = journal.take().count(QStringLiteral("A.render"));
        if (running)
            QVERIFY2(frames > 5, qPrintable(QString::number(frames)));
        else
            QCOMPARE(frames, 0);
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
        QTest::qWait(50);
        journal.take();
        surfaceOf(*widget)->repaint();
        QVERIFY(journal.take().contains(QStringLiteral("A.render")));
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

    // A listener throws once from one callback; the exception leaves through
    // the call that caused the callback, and the next frame works.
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
        const Probe::Action once = [&armed](ov::OVRenderArea&) {
            if (armed) {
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
            QVERIFY_THROWS_EXCEPTION(Thrown, shown.widget.resize(230, 170));
            QVERIFY(!armed);
            // The next resize offers create again to the one that threw in it.
            shown.widget.resize(240, 180);
            QTRY_VERIFY(journal.calls.contains(QStringLiteral("T.reshape")));
            QCOMPARE(journal.calls.count(QStringLiteral("T.create")),
                     callback == QLatin1String("create") ? 2 : 0);
            shown.settle();
            journal.take();
            surfaceOf(shown.widget)->repaint();
            QCOMPARE(journal.take(), QStringLiteral("A.render T.render"));
        } else if (callback == QLatin1String("render")) {
            shown.settle();
            journal.take();
            QVERIFY_THROWS_EXCEPTION(Thrown, surfaceOf(shown.widget)->repaint());
            QVERIFY(!armed);
            QCOMPARE(journal.take(), QStringLiteral("A.render T.render"));
            shown.settle();
            surfaceOf(shown.widget)->repaint();
            QCOMPARE(journal.take(), QStringLiteral("A.render T.render"));
        } else if (callback == QLatin1String("stop")) {
            QVERIFY_THROWS_EXCEPTION(Thrown, shown.widget.stopRendering());
            // Every listener had its stop, and rendering ended all the same.
            QCOMPARE(journal.take(), QStringLiteral("A.stop T.stop"));
            QCOMPARE(finished.count(), 1);
            shown.settle();
            surfaceOf(shown.widget)->repaint();
            QCOMPARE(journal.take(), QString());
            return;
        } else {
            QVERIFY_THROWS_EXCEPTION(Thrown, shown.widget.deleteRenderListener(*thrower));
            QCOMPARE(journal.take(), QStringLiteral("T.stop T.deleted"));
            shown.settle();
            surfaceOf(shown.widget)->repaint();
            QCOMPARE(journal.take(), QStringLiteral("A.render"));
        }
        // Outside a paint the stop is announced at once: no paint was left
        // marked as under way by the exception.
        shown.widget.stopRendering();
        QCOMPARE(finished.count(), 1);
    }
};

OV_TEST_MAIN(BadInputTest)
#include "tst_badinput.moc"
