// The widget as a host uses it, on the real OpenGL driver.

#include "support/Await.h"
#include "support/Compat.h"
#include "support/LeakCheck.h"
#include "support/Platform.h"
#include "support/Probe.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QProcess>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

using ovtest::Journal;
using ovtest::paintNow;
using ovtest::Probe;
using ovtest::surfaceOf;

namespace {

// Counts frames without keeping a journal, read while the render thread
// counts.
class FrameCounter : public ov::OVRenderListener {
public:
    // The counter belongs to the test and is held by reference, so the test can go on reading it
    // after the widget has deleted the listener.
    explicit FrameCounter(std::atomic<int>& frames) : frames(frames) {}
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}
    // Atomic increment: with the render thread this runs there while the test compares the counter
    // on its own thread.
    void render(ov::OVRenderArea&) override { ++frames; }
    void stop(ov::OVRenderArea&) override {}

private:
    std::atomic<int>& frames;
};

// The calls since the last take. With the render thread, a frame under way
// when the host called ends before the call takes effect: the renders it
// noted first are left out.
QString takeAfterFrames(Journal& journal) {
    // The calls are split at spaces, and an empty journal gives an empty list instead of one empty
    // entry.
    QStringList calls = journal.take().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Strips leading renders, and only in a run with the render thread. "A.render A.stop
    // A.deleted" becomes "A.stop A.deleted", while a render after the stop stays in the result and
    // fails the caller's comparison.
    while (ovtest::renderThread() && !calls.isEmpty() &&
           calls.first().endsWith(QLatin1String(".render")))
        calls.removeFirst();
    return calls.join(QLatin1Char(' '));
}

// A Qt message handler is a plain function that can capture nothing, so the test hands over its
// list through this pointer. Null means that nothing is collected.
QStringList* logSink = nullptr;

// Keeps debug records of the category ov.log and drops all other messages, as it does not pass
// them on to the handler it replaced. Tests therefore install it for a short stretch and put the
// previous one back.
void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg && qstrcmp(context.category, "ov.log") == 0 && logSink)
        *logSink << text;
}

} // namespace

// QtTest runs each private slot as a test, except for init, cleanup and the _data slots; a slot
// with a _data partner runs once per row. All tests share the one journal, which init starts
// afresh.
class OVWidgetTest : public QObject {
    Q_OBJECT

    Journal journal;

private Q_SLOTS:
    // The suites' widgets render on the thread their run asks for.
    void widgetsOfTheRun() {
        ovtest::Widget widget;
        QCOMPARE(widget.renderThread(), ovtest::renderThread());
    }

    void init() { journal.start(); }

    // Runs after the test function has returned, so its local widgets are already destroyed and
    // their last calls are in the journal.
    void cleanup() { journal.verifyClean(); }

    // The widget is not shown here, so the getters have to answer before there is a frame, a
    // context or any input.
    void freshWidget() {
        ovtest::Widget widget;
        QCOMPARE(widget.getTime(), 0.0);
        QCOMPARE(widget.getDeltaTime(), 0.0);
        QCOMPARE(widget.getMouseX(), 0);
        QCOMPARE(widget.getMouseY(), 0);
        QCOMPARE(widget.getMouseDeltaX(), 0.0);
        QCOMPARE(widget.getMouseDeltaY(), 0.0);
        QVERIFY(!widget.hasKey(ov::KEY_F1));
        QVERIFY(!widget.hasKey('A'));
        QVERIFY(!widget.hasMouseKey(ov::MOUSE_LEFT));
        QCOMPARE(widget.minimumSize(), QSize(130, 100));
        QVERIFY(widget.parentWidget() == nullptr);
        // The surface has to exist from construction on, not just from show().
        QVERIFY(surfaceOf(widget) != nullptr);
    }

    // The window asks for 40x30, less than the widget's minimum of 130x100. The layout has to
    // enlarge the window instead of squeezing the widget.
    void layoutCannotShrinkItBelowTheMinimum() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // No delete is needed: the layout makes the widget a child of the window, which destroys
        // it.
        auto* widget = new ovtest::Widget;
        layout->addWidget(widget);
        window.resize(40, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(widget->width() >= 130);
        QVERIFY(widget->height() >= 100);
    }

    void listenerSeesCreateReshapeRenderWithTheWidgetSize() {
        ovtest::Widget widget;
        widget.resize(320, 240);
        Probe* a = new Probe(QStringLiteral("A"));
        // Written where the frames are drawn.
        std::mutex lock;
        // Starts as an invalid size, so no comparison below can succeed before a reshape has been
        // seen.
        QSize reshaped;
        // Hands out a copy made under the lock, so the comparisons work on a value that the
        // drawing thread cannot change meanwhile.
        const auto lastReshape = [&] {
            const std::lock_guard<std::mutex> hold(lock);
            return reshaped;
        };
        a->onReshape = [&](ov::OVRenderArea& area) {
            const std::lock_guard<std::mutex> hold(lock);
            reshaped = QSize(area.getWidth(), area.getHeight());
        };
        widget.addRenderListener(*a);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Once a render is in the journal, the create and reshape before it are done. The checks
        // that follow can thus compare at once, without waiting.
        QTRY_VERIFY(journal.snapshot().contains(QStringLiteral("A.render")));
        QCOMPARE(journal.snapshot().mid(0, 2),
                 QStringList({QStringLiteral("A.create"), QStringLiteral("A.reshape")}));
        QCOMPARE(lastReshape(), QSize(320, 240));
        QCOMPARE(surfaceOf(widget)->size(), QSize(320, 240));

        widget.resize(400, 300);
        // The reshape comes with a later frame, so this one has to be waited for.
        QTRY_COMPARE(lastReshape(), QSize(400, 300));
        // A resize brings another reshape but no second create.
        QCOMPARE(journal.snapshot().count(QStringLiteral("A.create")), 1);
    }

    void periodicFramesAndAStopFromRender() {
        ovtest::Widget widget;
        widget.resize(200, 150);
        QSignalSpy finished(&widget, &ov::OVWidget::finishedRendering);
        Probe* a = new Probe(QStringLiteral("A"));
        Probe* b = new Probe(QStringLiteral("B"));
        int frames = 0;
        double lastTime = -1.0;
        // Stays false once a single frame has failed the check in the callback, so one look at the
        // end covers the whole run.
        bool clockMovesOn = true;
        // Time may stand still between two frames but not run backwards. A negative lastTime marks
        // the first frame, whose delta is not judged.
        a->onRender = [&](ov::OVRenderArea& area) {
            clockMovesOn = clockMovesOn && area.getTime() >= lastTime &&
                           (lastTime < 0.0 || area.getDeltaTime() >= 0.0);
            lastTime = area.getTime();
            // The stop is asked for from inside the fifth render, so the widget has to finish that
            // frame for the other listeners before it stops them.
            if (++frames == 5)
                area.stopRendering();
        };
        widget.addRenderListener(*a);
        widget.addRenderListener(*b);
        widget.renderPeriodically(0.0f);
        widget.show();
        QVERIFY(finished.wait(10000));
        QVERIFY(clockMovesOn);
        // B still draws the frame in which A asked for the stop.
        const QStringList seen = journal.snapshot();
        // The last four calls show the order: both listeners render, and only then are both
        // stopped, in the order they were added.
        const QStringList tail = seen.mid(seen.size() - 4);
        QCOMPARE(tail, QStringList({QStringLiteral("A.render"), QStringLiteral("B.render"),
                                    QStringLiteral("A.stop"), QStringLiteral("B.stop")}));
        // A further 100 ms with the event loop running must add no call, although the interval of
        // 0 had frames following one another without a pause.
        const int calls = journal.snapshot().size();
        QTest::qWait(100);
        QCOMPARE(journal.snapshot().size(), calls);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(frames, 5);
    }

    // The frame clock in whole milliseconds, or with the precise clock in
    // fractions of one.
    void preciseClock_data() {
        QTest::addColumn<bool>("precise");
        QTest::addRow("whole milliseconds") << false;
        QTest::addRow("precise") << true;
    }

    void preciseClock() {
        QFETCH(bool, precise);
        ovtest::Widget widget;
        widget.resize(200, 150);
        widget.setPreciseClock(precise);
        // Guards deltas too: push_back may move the vector's storage while the test reads its
        // size.
        std::mutex lock; // the deltas are written where the frames are drawn
        std::vector<double> deltas;
        Probe* a = new Probe(QStringLiteral("A"));
        a->onRender = [&](ov::OVRenderArea& area) {
            const std::lock_guard<std::mutex> hold(lock);
            deltas.push_back(area.getDeltaTime());
        };
        widget.addRenderListener(*a);
        widget.renderPeriodically(0.0f);
        widget.show();
        // The lock is taken for each look at the size and released again, so the frames can go on
        // adding deltas between two looks.
        QVERIFY(ovtest::await(
            [&] {
                const std::lock_guard<std::mutex> hold(lock);
                return deltas.size() >= 30;
            },
            30000));
        // Stopping the timer does not recall a frame already under way. Such a frame has to wait
        // for the lock, so the vector cannot change during the loop.
        widget.stopRenderPeriodically();
        const std::lock_guard<std::mutex> hold(lock);
        int fractional = 0;
        for (const double delta : deltas) {
            QVERIFY(delta >= 0.0);
            // Delta times are in seconds. 0.017 gives 17.0, no distance from a whole number, and
            // is not counted; 0.0166 gives 16.6, which is 0.4 away from 17, and is. The tolerance
            // of 1e-6 absorbs the rounding error of the multiplication.
            if (std::abs(delta * 1000.0 - std::round(delta * 1000.0)) > 1e-6)
                ++fractional;
        }
        // One fractional delta is enough for the precise clock, since single frames may happen to
        // last whole milliseconds. The other clock may not yield even one.
        if (precise)
            QVERIFY2(fractional > 0, "every delta a whole millisecond");
        else
            QCOMPARE(fractional, 0);
    }

    // The host may close or get rid of its window as soon as rendering ends.
    void hostTearsDownOnFinishedRendering_data() {
        QTest::addColumn<QString>("reaction");
        QTest::addRow("close") << "close";
        QTest::addRow("hide") << "hide";
        QTest::addRow("deleteLater") << "deleteLater";
    }

    void hostTearsDownOnFinishedRendering() {
        QFETCH(QString, reaction);
        // The QPointer turns null when the widget is destroyed, which in the deleteLater row
        // happens during the wait below.
        QPointer<ov::OVWidget> widget = new ovtest::Widget;
        widget->resize(200, 150);
        std::atomic<int> frames{0};
        // Added ahead of the stopper and kept out of the journal. It has to count exactly one
        // frame, because the stop is requested in the first.
        widget->addRenderListener(*new FrameCounter(frames));
        Probe* stopper = new Probe(QStringLiteral("S"));
        stopper->onRender = [](ov::OVRenderArea& area) { area.stopRendering(); };
        widget->addRenderListener(*stopper);
        bool reacted = false;
        // The widget is also the context object of the connection, so the lambda goes away with
        // it.
        connect(widget, &ov::OVWidget::finishedRendering, widget, [&] {
            reacted = true;
            if (reaction == QLatin1String("close"))
                widget->close();
            else if (reaction == QLatin1String("hide"))
                widget->hide();
            else
                widget->deleteLater();
        });
        widget->renderPeriodically(0.0f);
        widget->show();
        QTRY_VERIFY(reacted);
        // Gives the event loop time to carry out a deleteLater and to show any frame that wrongly
        // follows the stop.
        QTest::qWait(50);
        // Deletes the widget after close or hide. After deleteLater the pointer is null and this
        // does nothing.
        delete widget.data();
        QCOMPARE(frames, 1);
    }

    // Each row pairs a rejected interval with the state the timer is in at that moment. The last
    // one is 3.0e6 seconds, or 3.0e9 ms, beyond the largest int of 2147483647.
    void badIntervalLeavesTheTimerAsItWas_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<float>("seconds");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QTest::addRow("running, nan") << true << nan;
        QTest::addRow("running, -1") << true << -1.0f;
        QTest::addRow("stopped, inf") << false << inf;
        QTest::addRow("stopped, past int ms") << false << 3.0e6f;
    }

    // A rejected interval must neither stop a running timer nor start a stopped one. For the
    // stopped case, the loop after the exception waits in steps of 150 ms until a step brings no
    // new frame; as settled starts at -1, it waits at least once. A running timer would never
    // settle, so the loop is skipped for it.
    void badIntervalLeavesTheTimerAsItWas() {
        QFETCH(bool, running);
        QFETCH(float, seconds);
        ovtest::Widget widget;
        widget.resize(200, 150);
        std::atomic<int> frames{0};
        widget.addRenderListener(*new FrameCounter(frames));
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        if (running)
            widget.renderPeriodically(0.005f);
        // The first frame comes from the timer or, in the stopped rows, from the paint that
        // showing the widget causes.
        QTRY_VERIFY(frames > 0);
        try {
            widget.renderPeriodically(seconds);
            QFAIL("no exception");
        } catch (const ov::Exception& e) {
            QCOMPARE(e.getCode(), 3);
        }
        // The toolkit's own paints of a newly shown window may trail on.
        for (int settled = -1; !running && settled != frames; QTest::qWait(150))
            settled = frames;
        QTest::qWait(50);
        const int before = frames;
        QTest::qWait(300);
        // At 5 ms per frame, 300 ms have room for some 60 frames, so asking for more than 5 leaves
        // a wide margin for slow machines. Without the timer the count must not move at all.
        if (running)
            QVERIFY2(frames > before + 5, qPrintable(QString::number(frames - before)));
        else
            QCOMPARE(frames, before);
    }

    // Ends the periodic frames but not rendering as such: the listener stays active, and a paint
    // still draws one frame.
    void stopRenderPeriodicallyKeepsRendering() {
        ovtest::Widget widget;
        widget.resize(200, 150);
        std::atomic<int> frames{0};
        widget.addRenderListener(*new FrameCounter(frames));
        widget.renderPeriodically(0.0f);
        widget.show();
        QTRY_VERIFY(frames > 3);
        widget.stopRenderPeriodically();
        // Lets a frame that was under way at the call finish before the count is taken.
        QTest::qWait(50);
        const int before = frames;
        QTest::qWait(200);
        QCOMPARE(frames, before);
        // The toolkit may defer a repaint that comes right after a frame.
        paintNow(widget);
        // Exactly one more frame: the requested paint must not set the periodic frames going
        // again.
        QTRY_COMPARE(frames, before + 1);
    }

    // Both kinds make and check their context inside show(): a refusal
    // throws from there, and format() tells what the context got from then
    // on.
    void contextBelowOpenGL4IsRefused_data() {
        // The version and the integration go to the probe's environment. The format is a pattern
        // for its first line of output, and expected is all the output after that line.
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("integration");
        QTest::addColumn<QString>("format"); // of the line after show(), when it returns
        QTest::addColumn<QString>("expected");
        const QString atLeast4 = QStringLiteral("format after show: [4-9]\\.[0-9]+");
        QTest::addRow("driver default") << QString() << QString() << atLeast4 << "rendered";
        // An EGL context, where the GLX-built loader misses its display.
        QTest::addRow("EGL") << QString() << "xcb_egl" << atLeast4 << "rendered";
        QTest::addRow("4.2") << "4.2" << QString() << "format after show: 4\\.2"
                             << "rendered";
        // The format is empty because show() throws before the probe can print that line.
        QTest::addRow("3.3")
            << "3.3" << QString() << QString()
            << "exception 3 from show(): OpenGL 3.3 supported, but OpenGL 4.x support required\n"
               "listener calls after the exception: 0";
        // The version queries came with OpenGL 3.0, so a 2.1 context leaves them unanswered and
        // the message shows -1 for both numbers.
        QTest::addRow("2.1, queries unanswered")
            << "2.1" << QString() << QString()
            << "exception 3 from show(): OpenGL -1.-1 supported, but OpenGL 4.x support "
               "required\n"
               "listener calls after the exception: 0";
    }

    // Both kinds make and check their context inside show(): a refusal
    // throws from there, and format() tells what the context got from then
    // on.
    void contextBelowOpenGL4IsRefused() {
        QFETCH(QString, version);
        QFETCH(QString, integration);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        // A separate process, because the overrides have to be in the environment before the
        // driver and the platform plugin read them.
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed rather than left alone, so that an override inherited from the caller's shell
        // cannot distort the rows meant for the driver's own version.
        if (version.isEmpty())
            env.remove(QStringLiteral("MESA_GL_VERSION_OVERRIDE"));
        else
            env.insert(QStringLiteral("MESA_GL_VERSION_OVERRIDE"), version);
        if (!integration.isEmpty())
            env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), integration);
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(OV_GL_PROBE), QStringList());
        // False if the probe did not start or is still running after 30 seconds, so a hang fails
        // the test instead of blocking it.
        QVERIFY(probe.waitForFinished(30000));
        // Trimming drops the final newline, which would otherwise add an empty last line and spoil
        // the comparison below.
        QStringList lines = QString::fromLocal8Bit(probe.readAllStandardOutput())
                                .trimmed()
                                .split(QLatin1Char('\n'));
        // All of the output on one line, errors included, as the message of a failed check.
        const QString report = lines.join(QStringLiteral(" | ")) + QStringLiteral(" | ") +
                               QString::fromLocal8Bit(probe.readAllStandardError());
        // Wayland gives the native window no offscreen surface to check a
        // context on before the window is exposed.
        if (ovtest::nativeSurface() && ovtest::onWayland()) {
            // Here show() returns even for a version that is refused later, so the format line
            // comes in every row. It is taken off the list, and the exception is expected from the
            // event loop instead.
            QVERIFY2(!lines.isEmpty() && lines.first().startsWith(QStringLiteral("format after")),
                     qPrintable(report));
            lines.removeFirst();
            expected.replace(QStringLiteral("from show()"), QStringLiteral("from the event loop"));
            // Keeps the next block from looking for a second format line.
            format.clear();
        }
        if (!format.isEmpty()) {
            // Anchored, so the pattern has to fit the whole line: the one for 4.2 does not accept
            // 4.20.
            QVERIFY2(!lines.isEmpty() &&
                         QRegularExpression(QRegularExpression::anchoredPattern(format))
                             .match(lines.first())
                             .hasMatch(),
                     qPrintable(report));
            lines.removeFirst();
        }
        // Compares everything that is left, so an additional line of output fails as well.
        QVERIFY2(lines.join(QLatin1Char('\n')) == expected, qPrintable(report));
        QCOMPARE(probe.exitCode(), expected == QLatin1String("rendered") ? 0 : 1);
    }

    void destroyingARunningWidget() {
        // The log is collected from here on, so the comparison at the end also covers records made
        // before the widget is deleted.
        QStringList records;
        logSink = &records;
        QLoggingCategory::setFilterRules(QStringLiteral("ov.log.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);

        auto* widget = new ovtest::Widget;
        widget->resize(200, 150);
        widget->addRenderListener(*new Probe(QStringLiteral("A")));
        widget->show();
        QTRY_VERIFY(journal.snapshot().contains(QStringLiteral("A.render")));
        // Added after the frame that created A, so W is still uncreated at the deletion. It must
        // be deleted without a stop.
        widget->addRenderListener(*new Probe(QStringLiteral("W"))); // waits for create
        QSignalSpy finished(widget, &ov::OVWidget::finishedRendering);
        // Empties the journal, so that what follows comes from the deletion, apart from a frame
        // still under way.
        journal.take();
        delete widget;

        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        logSink = nullptr;

        // Destroying a widget that still renders reports the end of rendering once. The spy
        // outlives the widget and keeps its count.
        QCOMPARE(finished.count(), 1);
        const QString calls = takeAfterFrames(journal);
        // A's stop has to precede its deletion. Which of the two listeners is deleted first is
        // left open.
        QVERIFY2(calls == QStringLiteral("A.stop A.deleted W.deleted") ||
                     calls == QStringLiteral("A.stop W.deleted A.deleted"),
                 qPrintable(calls));
        // Compared as a whole: a missing record, an extra one or another order fails.
        QCOMPARE(records,
                 QStringList({QStringLiteral("OVWidget::deleteRenderListeners/listener 1"),
                              QStringLiteral("OVWidget::deleteRenderListeners/listener 1"),
                              QStringLiteral("OVWidget::deleteRenderListeners/listeners 0"),
                              QStringLiteral("OVWidget::deleteRenderListeners/initListeners 0")}));
    }

    void logRecordsAreOffByDefault() {
        QStringList records;
        logSink = &records;
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        {
            // The inner scope makes the widget delete its listener while the handler is still
            // installed, which is when the records would appear.
            ovtest::Widget widget;
            widget.addRenderListener(*new Probe(QStringLiteral("A")));
        }
        qInstallMessageHandler(previous);
        logSink = nullptr;
        QVERIFY(records.isEmpty());
    }

    void deleteRenderListenersLeavesTheWidgetStopped() {
        ovtest::Widget widget;
        widget.resize(200, 150);
        QSignalSpy finished(&widget, &ov::OVWidget::finishedRendering);
        widget.addRenderListener(*new Probe(QStringLiteral("A")));
        widget.show();
        QTRY_VERIFY(journal.snapshot().contains(QStringLiteral("A.render")));
        journal.take();
        widget.deleteRenderListeners();
        // The listener is stopped before it is deleted, and both happen within the call.
        QCOMPARE(takeAfterFrames(journal), QStringLiteral("A.stop A.deleted"));
        // The widget does not take over a listener added after this call, so the test has to
        // delete it itself.
        Probe* refused = new Probe(QStringLiteral("R"));
        widget.addRenderListener(*refused);
        paintNow(widget);
        // A resize is what brings in a listener that waits for its create, so together with the
        // paint it would reveal one that had been accepted after all.
        widget.resize(300, 200);
        QTest::qWait(50);
        QCOMPARE(journal.take(), QString());
        delete refused;
        // Unlike the destructor of a rendering widget, this call does not emit the signal.
        QCOMPARE(finished.count(), 0);
    }

    // Listeners that change the lists from their own callbacks while the
    // toolkit paints: nothing is called after its deletion, nothing is lost.
    void listenersChangeTheListsWhileFramesRun() {
        ovtest::Widget widget;
        widget.resize(200, 150);
        Probe* a = new Probe(QStringLiteral("A"));
        Probe* b = new Probe(QStringLiteral("B"));
        int added = 0;
        // Changes the lists in the first render only. B is gone after that, and another frame must
        // not pass the dangling pointer to the widget again.
        a->onRender = [&widget, b, &added](ov::OVRenderArea&) {
            if (added++ == 0) {
                widget.deleteRenderListener(*b);
                widget.addRenderListener(*new Probe(QStringLiteral("C")));
            }
        };
        widget.addRenderListener(*a);
        widget.addRenderListener(*b);
        widget.renderPeriodically(0.0f);
        widget.show();
        // More than three renders of A mean that several frames have run with the changed lists.
        QTRY_VERIFY(journal.snapshot().count(QStringLiteral("A.render")) > 3);
        QCOMPARE(journal.snapshot().count(QStringLiteral("B.deleted")), 1);
        // B was next in line in the very frame in which A deleted it, so the widget must not go on
        // to it from an outdated list.
        QVERIFY(!journal.snapshot().contains(QStringLiteral("B.render")));
        // C waits for the next resize of the surface.
        QVERIFY(!journal.snapshot().contains(QStringLiteral("C.render")));
        widget.resize(240, 180);
        QTRY_VERIFY(journal.snapshot().contains(QStringLiteral("C.render")));
        QCOMPARE(journal.snapshot().count(QStringLiteral("C.create")), 1);
    }

    // The host's calls that stop listeners make the surface's context current
    // for them, so that they can free their GL objects.
    void hostCallsStopListenersWithTheContextCurrent_data() {
        QTest::addColumn<QString>("call");
        QTest::addRow("stopRendering") << "stopRendering";
        QTest::addRow("deleteRenderListener") << "deleteRenderListener";
        QTest::addRow("deleteRenderListeners") << "deleteRenderListeners";
        QTest::addRow("destructor") << "destructor";
    }

    void hostCallsStopListenersWithTheContextCurrent() {
        QFETCH(QString, call);
        auto* widget = new ovtest::Widget;
        widget->resize(200, 150);
        Probe* a = new Probe(QStringLiteral("A"));
        // Null until the first frame, which is what the wait below looks for.
        QOpenGLContext* drawnWith = nullptr;
        QOpenGLContext* stoppedWith = nullptr;
        a->onRender = [&drawnWith](ov::OVRenderArea&) {
            drawnWith = QOpenGLContext::currentContext();
        };
        a->onStop = [&stoppedWith](ov::OVRenderArea&) {
            stoppedWith = QOpenGLContext::currentContext();
        };
        widget->addRenderListener(*a);
        widget->show();
        QTRY_VERIFY(drawnWith != nullptr);
        // Releases the context left over from drawing. Otherwise the stop would find it current
        // even if the widget did nothing about it.
        drawnWith->doneCurrent();
        QVERIFY(QOpenGLContext::currentContext() == nullptr);
        if (call == QLatin1String("stopRendering"))
            widget->stopRendering();
        else if (call == QLatin1String("deleteRenderListener"))
            widget->deleteRenderListener(*a);
        else if (call == QLatin1String("deleteRenderListeners"))
            widget->deleteRenderListeners();
        else
            delete std::exchange(widget, nullptr);
        // It has to be the context of the frames, not just some context. The pointers are compared
        // and not followed, so this holds even when the context died with the widget.
        QCOMPARE(stoppedWith, drawnWith);
        // In the destructor row the pointer has been exchanged for null, which makes this a no-op.
        // The other rows destroy their widget here.
        delete widget;
    }

    // The message and the code have to survive copying and throwing, and a handler that knows only
    // std::exception still has to get the message from what().
    void exceptionCarriesMessageAndCode() {
        const ov::Exception original("bad thing", 3);
        const ov::Exception copy = original;
        QCOMPARE(copy.getMessage(), std::string("bad thing"));
        QCOMPARE(copy.getCode(), 3);
        try {
            throw copy;
        } catch (const std::exception& e) {
            QCOMPARE(QByteArray(e.what()), QByteArray("bad thing"));
        }
    }
};

// The moc output is included after this because the Q_OBJECT class is declared in a source file,
// not in a header.
OV_TEST_MAIN(OVWidgetTest)
#include "tst_ovwidget.moc"
