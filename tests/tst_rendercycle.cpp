// The frame cycle and the listener lists, driven without a GL surface and
// with a clock the test sets.

#include "support/Compat.h"
#include "support/CycleArea.h"
#include "support/Probe.h"
#include "support/TestHook.h"

#include "ov/widget/core/RenderCycle.h"
#include "ov/widget/core/RepaintInterval.h"

#include <ov/engine/Exception.h>
#include <ov/render/OVRenderArea.h>

#include <QLoggingCategory>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using ovtest::fakeClock;
using ovtest::fakeNow;
using ovtest::Journal;
using ovtest::Probe;

namespace {

// An exception type of the tests' own, related to no other, so that catching it cannot take in an
// error from elsewhere.
struct Thrown {};

} // namespace

class RenderCycleTest : public QObject {
    Q_OBJECT

    Journal journal;
    // Handed to the cycle at construction and passed on to the listeners. It outlives each cycle,
    // as cleanup() resets the cycle while the fixture lives on.
    ovtest::CycleArea area;
    // How often the cycle has signalled the end of rendering through the callback given in init().
    int finished = 0;
    std::unique_ptr<ov::RenderCycle> cycle;

    // The cycle takes over the probe and deletes it on removal or on its own destruction, so the
    // returned pointer is valid only until then. A stopped cycle refuses listeners and leaves them
    // with the caller, so this helper is for a cycle that still accepts them.
    Probe* add(const QString& name) {
        auto* probe = new Probe(name);
        cycle->addListener(*probe);
        return probe;
    }

private Q_SLOTS:
    void init() {
        journal.start();
        // The clock is set before the cycle exists, so that no test depends on the reading an
        // earlier one left behind.
        fakeNow = 1000;
        finished = 0;
        cycle = std::make_unique<ov::RenderCycle>(
            area, [this] { ++finished; }, &fakeClock);
        // The link back to the cycle, through which a stopRendering() called on the area inside a
        // callback reaches it. It has to be renewed for each test, as the cycle before is gone.
        area.cycle = cycle.get();
    }

    void cleanup() {
        // Destroying the cycle deletes the listeners it still holds, so this has to come before
        // the journal's check.
        cycle.reset();
        journal.verifyClean();
    }

    void callOrderOfOneListener() {
        add(QStringLiteral("A"));
        // A is still waiting for its create, so this frame draws nothing.
        cycle->paint();
        QCOMPARE(journal.take(), QString());
        cycle->resize();
        QCOMPARE(journal.take(), QStringLiteral("A.create A.reshape"));
        cycle->paint();
        cycle->paint();
        QCOMPARE(journal.take(), QStringLiteral("A.render A.render"));
        cycle->resize();
        QCOMPARE(journal.take(), QStringLiteral("A.reshape"));
        cycle->stop();
        QCOMPARE(journal.take(), QStringLiteral("A.stop"));
        QCOMPARE(finished, 1);
        // The cycle is already stopped, so its destruction only deletes: no second stop and no
        // second signal.
        cycle.reset();
        QCOMPARE(journal.take(), QStringLiteral("A.deleted"));
        QCOMPARE(finished, 1);
    }

    // A paint leaves out what still waits for create and draws the rest. The next resize first
    // creates everything waiting, then reshapes all listeners in the order they were added.
    void listenerWaitingForCreateIsSkipped() {
        add(QStringLiteral("A"));
        cycle->resize();
        add(QStringLiteral("B"));
        journal.take();
        cycle->paint();
        cycle->paint();
        QCOMPARE(journal.take(), QStringLiteral("A.render A.render"));
        cycle->resize();
        QCOMPARE(journal.take(), QStringLiteral("B.create A.reshape B.reshape"));
        cycle->paint();
        QCOMPARE(journal.take(), QStringLiteral("A.render B.render"));
    }

    // Without a create there is nothing to undo, so neither stop() nor the destruction gives A a
    // stop callback; it is deleted all the same.
    void listenerThatNeverSeesAResize() {
        add(QStringLiteral("A"));
        cycle->paint();
        cycle->stop();
        cycle.reset();
        QCOMPARE(journal.take(), QStringLiteral("A.deleted"));
    }

    void stopFromRenderTakesEffectAfterTheFrame() {
        add(QStringLiteral("A"));
        // The request is only noted while the walk runs. C still gets its render, and then all
        // three are stopped within the same paint().
        add(QStringLiteral("B"))->onRender = [](ov::OVRenderArea& a) { a.stopRendering(); };
        add(QStringLiteral("C"));
        cycle->resize();
        journal.take();
        cycle->paint();
        QCOMPARE(journal.take(), QStringLiteral("A.render B.render C.render A.stop B.stop C.stop"));
        QCOMPARE(finished, 1);
        QVERIFY(!cycle->isRendering());
        const double frozen = cycle->getTime();
        // After the stop the clock no longer moves: the paint 100 ms later neither calls anyone
        // nor changes the time.
        fakeNow += 100;
        cycle->paint();
        cycle->resize();
        QCOMPARE(journal.take(), QString());
        QCOMPARE(cycle->getTime(), frozen);
    }

    void stopFromReshapeWaitsForTheNextPaint() {
        add(QStringLiteral("A"))->onReshape = [](ov::OVRenderArea& a) { a.stopRendering(); };
        cycle->resize();
        QCOMPARE(journal.take(), QStringLiteral("A.create A.reshape"));
        QVERIFY(cycle->isRendering());
        QVERIFY(ov::TestHook::stopRequested(*cycle));
        cycle->paint();
        QCOMPARE(journal.take(), QStringLiteral("A.stop"));
        QCOMPARE(finished, 1);
        QVERIFY(!ov::TestHook::stopRequested(*cycle));
    }

    void clockAdvancesFromTheFirstFrame() {
        QCOMPARE(cycle->getTime(), 0.0);
        QCOMPARE(cycle->getDeltaTime(), 0.0);
        fakeNow = 5000; // long after construction: the first frame is time 0
        cycle->paint();
        QCOMPARE(cycle->getTime(), 0.0);
        QCOMPARE(cycle->getDeltaTime(), 0.0);
        fakeNow += 17;
        cycle->paint();
        QCOMPARE(cycle->getTime(), 0.017);
        QCOMPARE(cycle->getDeltaTime(), 0.017);
        fakeNow += 5;
        cycle->paint();
        QCOMPARE(cycle->getTime(), 0.022);
        // The delta is the difference of two times already turned into seconds, so the expected
        // value is formed the same way instead of being written as 0.005.
        QCOMPARE(cycle->getDeltaTime(), 22 / 1000.0 - 17 / 1000.0);
    }

    void clockKeepsBeyond32Bits() {
        fakeNow = std::int64_t(1) << 40;
        cycle->paint();
        // A difference held in 32 bits would lose the 2^33 and leave 250 ms, that is 0.25 s.
        fakeNow += (std::int64_t(1) << 33) + 250;
        cycle->paint();
        QCOMPARE(cycle->getTime(), double((std::int64_t(1) << 33) + 250) / 1000.0);
    }

    // The precise clock counts the nanoseconds of the same source; a switch
    // either way moves no frame back.
    void preciseClockCountsNanoseconds() {
        static std::int64_t nanoseconds = 0;
        const auto setNow = [](std::int64_t ns) {
            nanoseconds = ns;
            fakeNow = ns / 1'000'000;
        };
        setNow(5'000'000'300);
        ovtest::CycleArea area;
        ov::RenderCycle clock(
            area, [] {}, &fakeClock, [] { return nanoseconds; });
        area.cycle = &clock;
        clock.paint();
        QCOMPARE(clock.getTime(), 0.0);
        setNow(nanoseconds + 6'944'444);
        clock.paint();
        QCOMPARE(clock.getTime(), 0.006);
        clock.setPreciseClock(true);
        setNow(nanoseconds + 6'944'444);
        clock.paint();
        QCOMPARE(clock.getTime(), 13'888'888 / 1e9);
        QCOMPARE(clock.getDeltaTime(), 13'888'888 / 1e9 - 0.006);
        clock.setPreciseClock(false);
        setNow(nanoseconds + 100'000); // 13.99 ms: 13 in whole milliseconds
        clock.paint();
        QCOMPARE(clock.getTime(), 13'888'888 / 1e9);
        QCOMPARE(clock.getDeltaTime(), 0.0);
        setNow(nanoseconds + 1'000'000);
        clock.paint();
        QCOMPARE(clock.getTime(), 0.014);
    }

    // Each call of stop() walks the created listeners again, so a listener must put up with a
    // second stop. The end of rendering is signalled on the first call only.
    void secondStopDeliversStopAgainButSignalsOnce() {
        add(QStringLiteral("A"));
        add(QStringLiteral("B"));
        cycle->resize();
        add(QStringLiteral("W")); // waiting: never stopped
        journal.take();
        cycle->stop();
        cycle->stop();
        QCOMPARE(journal.take(), QStringLiteral("A.stop B.stop A.stop B.stop"));
        QCOMPARE(finished, 1);
    }

    // The end is signalled even though nobody was created. From then on a resize creates no one,
    // so A goes without any callback until it is deleted.
    void stopBeforeTheFirstResize() {
        add(QStringLiteral("A"));
        cycle->stop();
        QCOMPARE(finished, 1);
        cycle->resize();
        cycle->paint();
        QCOMPARE(journal.take(), QString());
    }

    void refusedListenerStaysWithTheCaller() {
        cycle->stop();
        Probe* refused = new Probe(QStringLiteral("R"));
        // A false result means that ownership was not taken. The destruction of the cycle below
        // leaves the probe alone, and the test has to delete it.
        QVERIFY(!cycle->addListener(*refused));
        QCOMPARE(cycle->listenerCount(), std::size_t(0));
        cycle.reset();
        QCOMPARE(journal.take(), QString());
        delete refused;
    }

    // With create on paint, the listeners waiting when a frame starts get
    // create and reshape before its render calls, and only they are
    // reshaped; one added during a walk waits for the next frame; without
    // it they wait for a resize.
    void listenersStartingAtTheNextFrame_data() {
        QTest::addColumn<bool>("onPaint");
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("frames");
        // clang-format off
        QTest::addRow("off") << false << QString()
            << "A.render | A.render | B.create A.reshape B.reshape";
        // B gets its create and its own reshape before the first frame. A is not reshaped until
        // the resize at the end.
        QTest::addRow("on") << true << QString()
            << "B.create B.reshape A.render B.render | A.render B.render | A.reshape B.reshape";
        // Each registration is an entry of its own, so B gets every callback twice.
        QTest::addRow("on, added twice") << true << "add B again"
            << "B.create B.create B.reshape B.reshape A.render B.render B.render | "
               "A.render B.render B.render | A.reshape B.reshape B.reshape";
        // C is added while the first frame is walking the list, so it is neither created nor drawn
        // there. Its create and reshape open the second frame.
        QTest::addRow("on, added from render") << true << "add C in render"
            << "B.create B.reshape A.render B.render | C.create C.reshape A.render B.render "
               "C.render | A.reshape B.reshape C.reshape";
        // D is waiting behind B and is removed before its turn, so the walk over the waiting
        // listeners must cope with one of them vanishing and must not call D.create.
        QTest::addRow("on, deleted by a create") << true << "B deletes D in create"
            << "B.create B.reshape A.render B.render | A.render B.render | A.reshape B.reshape";
        // The exception ends that paint before A is drawn. B stays among the waiting and is
        // offered create again, this time with success.
        QTest::addRow("on, create throws") << true << "B throws in create"
            << "B.create ! B.create B.reshape A.render B.render | A.render B.render | A.reshape B.reshape";
        // clang-format on
    }

    void listenersStartingAtTheNextFrame() {
        QFETCH(bool, onPaint);
        QFETCH(QString, during);
        QFETCH(QString, frames);
        Probe* a = add(QStringLiteral("A"));
        cycle->resize();
        cycle->paint();
        journal.take();
        // Switched on only now, after A has had its create from a resize, so that the rows differ
        // just in what happens to listeners added later.
        cycle->setCreateOnPaint(onPaint);

        Probe* b = add(QStringLiteral("B"));
        if (during == QLatin1String("add B again"))
            cycle->addListener(*b);
        // Shared by the callbacks below, which are called again in later frames or on a second try
        // but must act only once.
        bool once = false;
        ov::RenderCycle* c = cycle.get();
        if (during == QLatin1String("add C in render")) {
            a->onRender = [&, c](ov::OVRenderArea&) {
                if (!std::exchange(once, true))
                    c->addListener(*new Probe(QStringLiteral("C")));
            };
        } else if (during == QLatin1String("B deletes D in create")) {
            Probe* d = add(QStringLiteral("D"));
            b->onCreate = [c, d](ov::OVRenderArea&) { c->removeListener(*d); };
        } else if (during == QLatin1String("B throws in create")) {
            b->onCreate = [&](ov::OVRenderArea&) {
                if (!std::exchange(once, true))
                    throw Thrown();
            };
        }

        QStringList calls;
        for (int frame = 0; frame < 2; ++frame) {
            try {
                cycle->paint();
            } catch (const Thrown&) {
                // Its frame is drawn at the next one.
                journal.calls << QStringLiteral("!");
                cycle->paint();
            }
            // One entry for each of the two frames, to which the resize adds a third; the expected
            // text separates them by bars.
            calls << journal.take();
        }
        cycle->resize();
        calls << journal.take();
        // D was deleted without a callback.
        QCOMPARE(calls.join(QStringLiteral(" | ")).remove(QStringLiteral(" D.deleted")), frames);
    }

    // Two registrations double every callback, but the object exists once and must be deleted
    // once.
    void listenerRegisteredTwice() {
        Probe* a = add(QStringLiteral("A"));
        cycle->addListener(*a);
        cycle->resize();
        cycle->paint();
        QCOMPARE(journal.take(),
                 QStringLiteral("A.create A.create A.reshape A.reshape A.render A.render"));
        cycle->stop();
        QCOMPARE(journal.take(), QStringLiteral("A.stop A.stop"));
        cycle.reset();
        QCOMPARE(journal.take(), QStringLiteral("A.deleted"));
    }

    // Adding A again puts the object back among the waiting, so the paint leaves out its first
    // entry as well and draws only B. The resize creates it once, and from then on both entries
    // are served, the second at the end of the list.
    void listenerRegisteredAgainAfterItsCreateWaitsInItsPlace() {
        Probe* a = add(QStringLiteral("A"));
        add(QStringLiteral("B"));
        cycle->resize();
        journal.take();
        cycle->addListener(*a);
        cycle->paint();
        QCOMPARE(journal.take(), QStringLiteral("B.render"));
        cycle->resize();
        cycle->paint();
        QCOMPARE(
            journal.take(),
            QStringLiteral("A.create A.reshape B.reshape A.reshape A.render B.render A.render"));
        cycle->stop();
        QCOMPARE(journal.take(), QStringLiteral("A.stop B.stop A.stop"));
    }

    // Thousands waiting, some removed one by one before and after their
    // create: the rest are created once each, in order, and deleted once.
    void thousandsWaitingForCreate() {
        add(QStringLiteral("first"));
        cycle->resize();
        std::vector<Probe*> waiting;
        const int count = 5000;
        for (int i = 0; i < count; ++i)
            waiting.push_back(add(QString::number(i)));
        cycle->paint();
        cycle->paint();
        QCOMPARE(journal.take(),
                 QStringLiteral("first.create first.reshape first.render first.render"));
        for (int i = 0; i < count; i += 10)
            cycle->removeListener(*waiting[std::size_t(i)]);
        QCOMPARE(ov::TestHook::waitingListeners(*cycle), std::size_t(count - count / 10));
        journal.take();

        cycle->resize();
        QStringList expected;
        for (int i = 0; i < count; ++i)
            if (i % 10)
                expected << QStringLiteral("%1.create").arg(i);
        expected << QStringLiteral("first.reshape");
        for (int i = 0; i < count; ++i)
            if (i % 10)
                expected << QStringLiteral("%1.reshape").arg(i);
        QCOMPARE(journal.take(), expected.join(QLatin1Char(' ')));
        QCOMPARE(ov::TestHook::waitingListeners(*cycle), std::size_t(0));

        for (int i = 5; i < count; i += 10)
            cycle->removeListener(*waiting[std::size_t(i)]);
        QCOMPARE(cycle->listenerCount(), std::size_t(1 + count - 2 * (count / 10)));
        journal.take();
        cycle->removeAllListeners();
        const QStringList calls = journal.calls;
        QCOMPARE(calls.filter(QStringLiteral(".deleted")).size(), 1 + count - 2 * (count / 10));
        QCOMPARE(QSet<QString>(calls.begin(), calls.end()).size(), calls.size());
        journal.take();
    }

    // The bulk removal goes by object, not by entry: one stop and one deletion for two
    // registrations.
    void listenerRegisteredTwiceIsStoppedAndDeletedOnceByBulkRemoval() {
        Probe* a = add(QStringLiteral("A"));
        cycle->addListener(*a);
        cycle->resize();
        journal.take();
        cycle->removeAllListeners();
        QCOMPARE(journal.take(), QStringLiteral("A.stop A.deleted"));
    }

    // Stop is delivered only if the cycle is running and the listener is not waiting for its
    // create. Deletion takes place in every row, even for a listener that was never registered.
    void removeOne_data() {
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("registrations");
        QTest::addColumn<QString>("expected");
        QTest::addRow("created, running") << true << true << 1 << "A.stop A.deleted";
        QTest::addRow("waiting for create") << false << true << 1 << "A.deleted";
        QTest::addRow("stopped widget") << true << false << 1 << "A.deleted";
        QTest::addRow("registered twice") << true << true << 2 << "A.stop A.deleted";
        QTest::addRow("never registered") << true << true << 0 << "A.stop A.deleted";
    }

    void removeOne() {
        QFETCH(bool, created);
        QFETCH(bool, running);
        QFETCH(int, registrations);
        QFETCH(QString, expected);
        add(QStringLiteral("B"));
        auto* a = new Probe(QStringLiteral("A"));
        for (int i = 0; i < registrations; ++i)
            cycle->addListener(*a);
        if (created)
            cycle->resize();
        if (!running)
            cycle->stop();
        journal.take();
        // One removal takes out all registrations of A, so only B is left, and later calls must
        // not reach the deleted object.
        cycle->removeListener(*a);
        QCOMPARE(journal.take(), expected);
        QCOMPARE(cycle->listenerCount(), std::size_t(1));
        QCOMPARE(cycle->isRendering(), running);
        cycle->resize();
        cycle->paint();
        // The search is case-sensitive, so the small a in B.create and B.reshape does not count as
        // a call of A.
        QVERIFY(!journal.take().contains(QLatin1Char('A')));
    }

    void removeAllStopsCreatedListenersOnlyAndLogs() {
        QStringList records;
        // A message handler is a plain function pointer, so the lambda can capture nothing and
        // reaches the records through this static pointer.
        static QStringList* sink = nullptr;
        sink = &records;
        // Debug messages of this category have to be enabled, or they might never reach the
        // handler.
        QLoggingCategory::setFilterRules(QStringLiteral("ov.log.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (type == QtDebugMsg && qstrcmp(context.category, "ov.log") == 0)
                    *sink << text;
            });

        add(QStringLiteral("A"));
        cycle->resize();
        add(QStringLiteral("B"));
        journal.take();
        cycle->removeAllListeners();
        const QString calls = journal.take();
        // Both orders are right, as the bulk removal does not follow the order of adding. B was
        // never created and gets no stop.
        QVERIFY(calls == QStringLiteral("A.stop A.deleted B.deleted") ||
                calls == QStringLiteral("A.stop B.deleted A.deleted"));
        // Unlike stop(), a removal of all ends rendering without signalling it.
        QCOMPARE(finished, 0);
        QVERIFY(!cycle->isRendering());
        // One record for each of the two deleted listeners, then one for each list, both empty by
        // then.
        QCOMPARE(records,
                 QStringList({QStringLiteral("OVWidget::deleteRenderListeners/listener 1"),
                              QStringLiteral("OVWidget::deleteRenderListeners/listener 1"),
                              QStringLiteral("OVWidget::deleteRenderListeners/listeners 0"),
                              QStringLiteral("OVWidget::deleteRenderListeners/initListeners 0")}));

        records.clear();
        // On an empty cycle only the two closing records are left.
        cycle->removeAllListeners();
        QCOMPARE(records,
                 QStringList({QStringLiteral("OVWidget::deleteRenderListeners/listeners 0"),
                              QStringLiteral("OVWidget::deleteRenderListeners/initListeners 0")}));
        Probe* late = new Probe(QStringLiteral("L"));
        // Having ended rendering, the removal of all also closes the cycle to new listeners, so
        // this one stays with the test.
        cycle->addListener(*late);
        QCOMPARE(cycle->listenerCount(), std::size_t(0));
        delete late;

        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }

    // Destroying a cycle that still runs includes the stop: A is stopped before anything is
    // deleted, the end is signalled once, and B, still waiting, is deleted without a stop.
    void shutdownOfARunningCycle() {
        add(QStringLiteral("A"));
        cycle->resize();
        add(QStringLiteral("B"));
        journal.take();
        cycle.reset();
        const QString calls = journal.take();
        QVERIFY2(calls.startsWith(QStringLiteral("A.stop ")), qPrintable(calls));
        QCOMPARE(calls.count(QStringLiteral(".deleted")), 2);
        QCOMPARE(finished, 1);
    }

    // A listener changes the lists from inside a callback. The table gives who
    // does what in which callback, and the calls that result from one resize
    // and one paint after the listeners A, B, C were created.
    void changesFromInsideCallbacks_data() {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("callback");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::addRow("render: deletes a later one") << "A" << "render" << "delete C"
            << "A.reshape B.reshape C.reshape | A.render C.stop C.deleted B.render";
        // A has already been drawn in this frame, and its removal shortens the list before the
        // current position. The walk must neither skip nor repeat anyone because of that.
        QTest::addRow("render: deletes an earlier one") << "C" << "render" << "delete A"
            << "A.reshape B.reshape C.reshape | A.render B.render C.render A.stop A.deleted";
        // B is deleted inside its own render, so after that callback returns the walk must not
        // touch B again and has to go on with C.
        QTest::addRow("render: deletes itself") << "B" << "render" << "delete B"
            << "A.reshape B.reshape C.reshape | A.render B.render B.stop B.deleted C.render";
        QTest::addRow("render: adds one") << "A" << "render" << "add N"
            << "A.reshape B.reshape C.reshape | A.render B.render C.render";
        // B gets its stop in the middle of the resize, in the place where its reshape would have
        // come.
        QTest::addRow("reshape: deletes a later one") << "A" << "reshape" << "delete B"
            << "A.reshape B.stop B.deleted C.reshape | A.render C.render";
        QTest::addRow("reshape: adds one") << "B" << "reshape" << "add N"
            << "A.reshape B.reshape C.reshape | A.render B.render C.render";
        // The star stands for stops and deletions in no fixed order, which are counted instead of
        // compared.
        QTest::addRow("render: deletes all") << "A" << "render" << "delete all"
            << "A.reshape B.reshape C.reshape | A.render *";
        // clang-format on
    }

    void changesFromInsideCallbacks() {
        QFETCH(QString, actor);
        QFETCH(QString, callback);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        QMap<QString, Probe*> probes;
        for (const char* name : {"A", "B", "C"})
            probes[QLatin1String(name)] = add(QLatin1String(name));
        cycle->resize();
        journal.take();

        // The chosen callback is called again by later resizes, where a second run would delete a
        // dead probe or add another N.
        bool done = false;
        ov::RenderCycle* c = cycle.get();
        Probe::Action act = [&, c](ov::OVRenderArea&) {
            if (done)
                return;
            done = true;
            if (action == QLatin1String("delete all"))
                c->removeAllListeners();
            else if (action.startsWith(QLatin1String("delete ")))
                c->removeListener(*probes[action.mid(7)]);
            else
                c->addListener(*new Probe(action.mid(4)));
        };
        Probe* who = probes[actor];
        (callback == QLatin1String("render") ? who->onRender : who->onReshape) = act;

        cycle->resize();
        QString calls = journal.take() + QStringLiteral(" |");
        // The action runs either in the resize or in this paint, depending on the row, so the
        // calls of both are joined by a bar.
        cycle->paint();
        const QString frame = journal.take();
        if (!frame.isEmpty())
            calls += QLatin1Char(' ') + frame;
        if (expected.endsWith(QLatin1Char('*'))) {
            // Removal of all: stops and deletions in hash order.
            QVERIFY2(calls.startsWith(expected.chopped(1)), qPrintable(calls));
            for (const char* name : {"A", "B", "C"}) {
                QCOMPARE(calls.count(QLatin1String(name) + QStringLiteral(".stop")), 1);
                QCOMPARE(calls.count(QLatin1String(name) + QStringLiteral(".deleted")), 1);
            }
            // The walk must end with the removal: B and C are gone, and rendering is over.
            QVERIFY(!calls.contains(QStringLiteral("B.render")));
            QVERIFY(!cycle->isRendering());
        } else {
            QCOMPARE(calls, expected);
        }
        // A listener added during a walk waits for the next resize.
        if (action.startsWith(QLatin1String("add"))) {
            cycle->resize();
            // Creates come before all reshapes, so N leads although it is last in the list.
            QVERIFY2(journal.take().startsWith(QStringLiteral("N.create")), "");
        }
    }

    // A removal nested in a delivery must not end that delivery: the stop
    // asked for afterwards still waits for the frame to finish.
    void stopAfterANestedRemovalStillWaitsForTheFrame() {
        Probe* a = add(QStringLiteral("A"));
        Probe* b = add(QStringLiteral("B"));
        Probe* c = add(QStringLiteral("C"));
        add(QStringLiteral("D"));
        cycle->resize();
        journal.take();
        ov::RenderCycle* cyc = cycle.get();
        b->onRender = [cyc, c](ov::OVRenderArea& area) {
            // C has been created, so it gets its stop and is deleted inside B's render. When that
            // nested delivery returns, the cycle must still know that the frame around it is
            // running.
            cyc->removeListener(*c);
            area.stopRendering();
        };
        cycle->paint();
        // D is drawn after the request, and only then are the three remaining listeners stopped. C
        // is not stopped a second time.
        QCOMPARE(
            journal.take(),
            QStringLiteral("A.render B.render C.stop C.deleted D.render A.stop B.stop D.stop"));
        QCOMPARE(finished, 1);
        Q_UNUSED(a);
    }

    // A's stop removes B, whose own stop asks for its removal again, and then A asks for its own
    // removal, which is already under way. Each repeated request has to be recognised, so that
    // both are stopped and deleted once, B before A.
    void removalsNestedInStop() {
        Probe* a = add(QStringLiteral("A"));
        Probe* b = add(QStringLiteral("B"));
        cycle->resize();
        journal.take();
        ov::RenderCycle* cyc = cycle.get();
        // Each deletes itself from its own stop, and A the other one too.
        a->onStop = [cyc, a, b](ov::OVRenderArea&) {
            cyc->removeListener(*b);
            cyc->removeListener(*a);
        };
        b->onStop = [cyc, b](ov::OVRenderArea&) { cyc->removeListener(*b); };
        cycle->removeListener(*a);
        QCOMPARE(journal.take(), QStringLiteral("A.stop B.stop B.deleted A.deleted"));
        QCOMPARE(cycle->listenerCount(), std::size_t(0));
    }

    void bulkRemovalFromInsideAStop() {
        Probe* a = add(QStringLiteral("A"));
        add(QStringLiteral("B"));
        add(QStringLiteral("C"));
        cycle->resize();
        journal.take();
        ov::RenderCycle* cyc = cycle.get();
        // If A's turn comes first, the inner removal finds B and C still there; if it comes last,
        // they may already be on their way out. Either way each one must be deleted once.
        a->onStop = [cyc](ov::OVRenderArea&) { cyc->removeAllListeners(); };
        cycle->removeAllListeners();
        const QString calls = journal.take();
        for (const char* name : {"A", "B", "C"})
            QCOMPARE(calls.count(QLatin1String(name) + QStringLiteral(".deleted")), 1);
        QCOMPARE(cycle->listenerCount(), std::size_t(0));
    }

    // Whichever listener the hash order stops first starts a second removal
    // of all; the first must not stop or delete what that one deleted.
    void bulkRemovalFromInsideEveryStopOfABulkRemoval() {
        ov::RenderCycle* cyc = cycle.get();
        for (const char* name : {"A", "B", "C", "D", "E"})
            add(QLatin1String(name))->onStop = [cyc](ov::OVRenderArea&) {
                cyc->removeAllListeners();
            };
        cycle->resize();
        journal.take();
        // Removals nest here within one another's stops, so after each callback the outer ones
        // must look again at what is left.
        cycle->removeAllListeners();
        const QString calls = journal.take();
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            QCOMPARE(calls.count(QLatin1String(name) + QStringLiteral(".stop")), 1);
            QCOMPARE(calls.count(QLatin1String(name) + QStringLiteral(".deleted")), 1);
        }
        QCOMPARE(cycle->listenerCount(), std::size_t(0));
        QVERIFY(!cycle->isRendering());
    }

    // A stop that throws still ends rendering and, in a removal, deletes every
    // listener; the exception reaches the caller after that.
    void stopThatThrows_data() {
        QTest::addColumn<QString>("how");
        QTest::addRow("stopRendering") << "stop";
        QTest::addRow("deleteRenderListeners") << "remove all";
        QTest::addRow("deferred stop, next paint") << "deferred";
    }

    void stopThatThrows() {
        QFETCH(QString, how);
        add(QStringLiteral("A"));
        Probe* b = add(QStringLiteral("B"));
        // B stands between A and C, so a C.stop in the journal shows that the walk went on after
        // the exception.
        b->onStop = [](ov::OVRenderArea&) { throw Thrown(); };
        add(QStringLiteral("C"));
        cycle->resize();
        journal.take();
        if (how == QLatin1String("stop")) {
            // The exception comes out of stop() only after all three were stopped and the end was
            // signalled.
            QVERIFY_THROWS_EXCEPTION(Thrown, cycle->stop());
            QCOMPARE(finished, 1);
            QCOMPARE(journal.take(), QStringLiteral("A.stop B.stop C.stop"));
        } else if (how == QLatin1String("remove all")) {
            // All stops and deletions are done by the time the exception arrives, so nothing
            // leaks. As in a removal without an exception, the end is not signalled.
            QVERIFY_THROWS_EXCEPTION(Thrown, cycle->removeAllListeners());
            QCOMPARE(finished, 0);
            const QString calls = journal.take();
            QCOMPARE(calls.count(QStringLiteral(".stop")), 3);
            QCOMPARE(calls.count(QStringLiteral(".deleted")), 3);
            QCOMPARE(cycle->listenerCount(), std::size_t(0));
        } else {
            bool asked = false;
            b->onRender = [&asked](ov::OVRenderArea& area) {
                if (!asked)
                    area.stopRendering();
                asked = true;
            };
            // The stop asked for in B's render is carried out at the end of this same paint, so it
            // is paint() that passes the exception on.
            QVERIFY_THROWS_EXCEPTION(Thrown, cycle->paint());
            QCOMPARE(finished, 1);
            QCOMPARE(journal.take(),
                     QStringLiteral("A.render B.render C.render A.stop B.stop C.stop"));
        }
        QVERIFY(!cycle->isRendering());
        // The mark for running callbacks has to be cleared on the way out of an exception too, or
        // a later stop would be put off as if a walk were still going on.
        QVERIFY(!cycle->isInCallbacks());
        cycle->resize();
        cycle->paint();
        QVERIFY(!journal.take().contains(QStringLiteral(".render")));
    }

    void listenerThatThrowsLeavesTheCycleUsable_data() {
        QTest::addColumn<QString>("callback");
        QTest::addRow("create") << "create";
        QTest::addRow("reshape") << "reshape";
        QTest::addRow("render") << "render";
    }

    void listenerThatThrowsLeavesTheCycleUsable() {
        QFETCH(QString, callback);
        add(QStringLiteral("A"));
        Probe* b = add(QStringLiteral("B"));
        add(QStringLiteral("C"));
        bool thrown = false;
        Probe::Action thrower = [&thrown](ov::OVRenderArea& area) {
            if (thrown)
                return;
            thrown = true;
            area.stopRendering(); // deferred, and kept across the exception
            throw Thrown();
        };
        if (callback != QLatin1String("create"))
            cycle->resize();
        if (callback == QLatin1String("create"))
            b->onCreate = thrower;
        else if (callback == QLatin1String("reshape"))
            b->onReshape = thrower;
        else
            b->onRender = thrower;
        journal.take();

        QVERIFY_THROWS_EXCEPTION(Thrown, callback == QLatin1String("render") ? (void)cycle->paint()
                                                                             : cycle->resize());
        QVERIFY(!cycle->isInCallbacks());
        QVERIFY(ov::TestHook::stopRequested(*cycle));
        journal.take();
        if (callback == QLatin1String("create")) {
            // A was created before B threw; only B is offered create again.
            cycle->resize();
            QCOMPARE(journal.take(),
                     QStringLiteral("B.create C.create A.reshape B.reshape C.reshape"));
        }
        cycle->paint();
        QCOMPARE(journal.take(), QStringLiteral("A.stop B.stop C.stop"));
        QCOMPARE(finished, 1);
    }

    // Seconds become whole milliseconds, rounded up: 12.5 gives 13, and 1/60 s gives 17 from about
    // 16.7. Any value above zero thus yields at least 1.
    void repaintInterval_data() {
        QTest::addColumn<float>("seconds");
        QTest::addColumn<int>("milliseconds");
        QTest::addRow("0.02") << 0.02f << 20;
        QTest::addRow("0.0125") << 0.0125f << 13;
        QTest::addRow("0") << 0.0f << 0;
        QTest::addRow("-0") << -0.0f << 0;
        QTest::addRow("1/60") << 1.0f / 60.0f << 17;
        // As a float 0.001 lies slightly above one thousandth. The product must still come out as
        // 1, and not be rounded up to 2 because of that excess.
        QTest::addRow("0.001") << 0.001f << 1;
        // The smallest positive float must not become 0, which is the result for an interval of
        // zero.
        QTest::addRow("denormal") << std::numeric_limits<float>::denorm_min() << 1;
        // Floats of this size are 128 apart, so 2147483000 becomes 2147483008, which still fits in
        // an int.
        QTest::addRow("2147483 s, as float ms") << 2147483.0f << 2147483008;
    }

    void repaintInterval() {
        QFETCH(float, seconds);
        QFETCH(int, milliseconds);
        QCOMPARE(ov::repaintIntervalMilliseconds(seconds), milliseconds);
    }

    void badRepaintInterval_data() {
        QTest::addColumn<float>("seconds");
        QTest::addColumn<QString>("named");
        // A NaN compares false with every number, so a plain test for less than zero would let it
        // through.
        QTest::addRow("nan") << std::numeric_limits<float>::quiet_NaN() << "nan";
        QTest::addRow("inf") << std::numeric_limits<float>::infinity() << "inf";
        QTest::addRow("-inf") << -std::numeric_limits<float>::infinity() << "-inf";
        QTest::addRow("negative") << -0.5f << "-0.5";
        // Rounded up to milliseconds this would turn into zero, so the sign has to be judged on
        // the seconds as given.
        QTest::addRow("negative denormal") << -std::numeric_limits<float>::denorm_min() << "-1.4";
        // 2147484000 ms lies just above the largest int, 2147483647.
        QTest::addRow("past int ms") << 2147484.0f << "2147484";
        QTest::addRow("float max") << std::numeric_limits<float>::max() << "3.40282347e+38";
    }

    void badRepaintInterval() {
        QFETCH(float, seconds);
        QFETCH(QString, named);
        try {
            ov::repaintIntervalMilliseconds(seconds);
            QFAIL("no exception");
        } catch (const ov::Exception& e) {
            // The code is the same for every bad value; the message has to name the value itself,
            // written as in the row.
            QCOMPARE(e.getCode(), 3);
            QVERIFY2(QString::fromStdString(e.getMessage()).contains(named), e.what());
        }
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(RenderCycleTest)
#include "tst_rendercycle.moc"
