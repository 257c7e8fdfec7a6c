// Random lifecycle sequences on the frame cycle, with fixed seeds, checked
// against the listener contract and the model after every step.

#include "support/Compat.h"
#include "support/Lifecycle.h"

#include <QtTest>

using namespace ovfuzz;

namespace {

// The callback travels as an int in the event's third field. checkContract() names it again in its
// message, which is why the bare 2 in the row "call to a deleted listener" is expected back as
// "render".
Event call(int id, Callback what) {
    return {Event::Call, id, int(what)};
}
Event accepted(int id) {
    return {Event::Accepted, id};
}
Event deleted(int id) {
    return {Event::Deleted, id};
}

} // namespace

// QFETCH and addColumn() keep a value in a QVariant, which needs the type declared as a metatype.
// The macro specialises a Qt template, so it stands outside any namespace and ahead of the first
// use.
Q_DECLARE_METATYPE(std::vector<ovfuzz::Event>)

class LifecycleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The seed ranges do not overlap: 1 to 3000, 100000 to 100599 and 200000 to 200599. A change
    // of count that made two ranges meet would run the same seeds twice.
    void fixedSeeds_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maxOps");
        QTest::addColumn<bool>("throws");
        QTest::addRow("short, throwing") << 1 << 3000 << 40 << true;
        QTest::addRow("long, throwing") << 100000 << 600 << 120 << true;
        QTest::addRow("long, no exceptions") << 200000 << 600 << 120 << false;
    }

    // Runs one generated sequence per seed and stops the row at the first fault, since QFAIL
    // returns from the slot. An empty fault string means that the sequence passed.
    void fixedSeeds() {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(int, maxOps);
        QFETCH(bool, throws);
        GenerateOptions options;
        options.maxOps = maxOps;
        options.throws = throws;
        std::size_t operations = 0;
        for (int seed = first; seed < first + count; ++seed) {
            const Sequence sequence = generate(std::uint64_t(seed), options);
            const RunResult result = runOnCycle(sequence);
            operations += result.operations;
            if (!result.fault.empty()) {
                // The predicate accepts any fault, not just the one found first, so the shortest
                // sequence may fail in another way. The message therefore carries both the first
                // fault and that of the shortest sequence.
                const Sequence shortest = shrink(
                    sequence, [](const Sequence& s) { return !runOnCycle(s).fault.empty(); });
                // Run once more for its own fault and for listenersUsed, which describe() needs;
                // shrink() hands back only the sequence.
                const RunResult again = runOnCycle(shortest);
                QFAIL(qPrintable(
                    QString::fromStdString(result.fault + "\nshortest failing sequence, " +
                                           shortest.describe(again.listenersUsed) + again.fault)));
            }
        }
        qInfo("checked %d sequences, %zu operations, 0 faults", count, operations);
        // Guards against passing on idle runs: 600 sequences must carry out at least 601
        // operations between them.
        QVERIFY(operations > std::size_t(count));
    }

    // Each row breaks one rule and names a fragment of the message expected for it. An accepted
    // listener without a deletion is a fault of its own, as the row "never deleted" shows, so the
    // rows about calls end with deleted() to leave only the intended one.
    void contractViolationsAreFound_data() {
        QTest::addColumn<std::vector<Event>>("trace");
        QTest::addColumn<QString>("fault");
        // The id -1 marks an operation of the host; a listener's own operation carries that
        // listener's id.
        const Event begin{Event::OpBegin, -1, int(OpKind::Paint)};
        QTest::addRow("render before create")
            << std::vector<Event>{accepted(0), begin, call(0, Callback::Render), deleted(0)}
            << "before create";
        QTest::addRow("stop before create")
            << std::vector<Event>{accepted(0), call(0, Callback::Stop), deleted(0)}
            << "before create";
        QTest::addRow("render after stop")
            << std::vector<Event>{accepted(0), call(0, Callback::Create), call(0, Callback::Stop),
                                  call(0, Callback::Render), deleted(0)}
            << "after its stop";
        QTest::addRow("create after the end")
            << std::vector<Event>{accepted(0), Event{Event::Finished}, call(0, Callback::Create),
                                  deleted(0)}
            << "once rendering had ended";
        QTest::addRow("finished twice")
            << std::vector<Event>{Event{Event::Finished}, Event{Event::Finished}} << "twice";
        QTest::addRow("never deleted") << std::vector<Event>{accepted(3)} << "never deleted";
        QTest::addRow("left to the host")
            << std::vector<Event>{accepted(0), Event{Event::DriverDeleted, 0}}
            << "left to its host";
        QTest::addRow("call to a deleted listener")
            << std::vector<Event>{accepted(0), deleted(0), Event{Event::Fault, 0, 2}}
            << "render of deleted #0";
        // Listener 1 has no accepted() event, and a render is a fault even so. A lone stop of such
        // a listener is allowed, as aCleanTracePasses() shows.
        QTest::addRow("never accepted, rendered")
            << std::vector<Event>{call(1, Callback::Render), deleted(1)} << "never accepted";
    }

    // An empty result fails here too, as it contains none of the fragments.
    void contractViolationsAreFound() {
        QFETCH(std::vector<Event>, trace);
        QFETCH(QString, fault);
        const QString found = QString::fromStdString(checkContract(trace));
        QVERIFY2(found.contains(fault), qPrintable(found));
    }

    // The other side of the violations: keeps checkContract() from growing too strict. A created
    // listener may be stopped again after Finished, and one that was never accepted may be stopped
    // without a create, which for an accepted one is the fault "stop before create".
    void aCleanTracePasses() {
        const std::vector<Event> trace{accepted(0),
                                       call(0, Callback::Create),
                                       call(0, Callback::Reshape),
                                       call(0, Callback::Render),
                                       call(0, Callback::Stop),
                                       Event{Event::Finished},
                                       call(0, Callback::Stop), // a second stopRendering
                                       deleted(0),
                                       call(1, Callback::Stop), // never registered, removed
                                       deleted(1)};
        QCOMPARE(QString::fromStdString(checkContract(trace)), QString());
    }

    // With the render thread a host's removal of all takes effect between two
    // frames: the frame under way may call a listener after the operation
    // began, never after it returned; a listener's own removal ends at once.
    void hostOperationsEndAtTheirReturnWhenAsked_data() {
        QTest::addColumn<std::vector<Event>>("trace");
        QTest::addColumn<QString>("fault");
        // begin and end bracket the host's removal of all. Where a call stands relative to end
        // decides whether it is still allowed.
        const Event begin{Event::OpBegin, -1, int(OpKind::DeleteAll)};
        const Event end{Event::OpEnd, -1, int(OpKind::DeleteAll)};
        const std::vector<Event> created{accepted(0), call(0, Callback::Create)};
        // Puts listener 0, accepted and created, in front of the row's events, so that no row
        // trips over a missing create. It works on a copy, which leaves the shared prefix
        // unchanged for the next row.
        auto with = [&created](std::vector<Event> tail) {
            std::vector<Event> trace = created;
            trace.insert(trace.end(), tail.begin(), tail.end());
            return trace;
        };
        QTest::addRow("render of the frame under way")
            << with({begin, call(0, Callback::Render), call(0, Callback::Stop), deleted(0), end})
            << QString();
        QTest::addRow("render after the return")
            << with({begin, call(0, Callback::Stop), end, call(0, Callback::Render), deleted(0)})
            << "after its stop";
        QTest::addRow("create after the return")
            << with({accepted(1), begin, call(0, Callback::Stop), deleted(0), end,
                     call(1, Callback::Create), deleted(1)})
            << "once rendering had ended";
        // Same operation, but with the listener's id 0 in place of -1: the create of listener 1 is
        // a fault although no OpEnd has been recorded.
        QTest::addRow("create after a listener's removal of all")
            << with({accepted(1), Event{Event::OpBegin, 0, int(OpKind::DeleteAll)},
                     call(1, Callback::Create), deleted(1), deleted(0)})
            << "once rendering had ended";
    }

    // The second argument turns on the judgement by the operation's return. An empty fault needs
    // its own branch, because every string contains the empty one and the check would pass
    // whatever was found.
    void hostOperationsEndAtTheirReturnWhenAsked() {
        QFETCH(std::vector<Event>, trace);
        QFETCH(QString, fault);
        const QString found = QString::fromStdString(checkContract(trace, true));
        if (fault.isEmpty())
            QCOMPARE(found, QString());
        else
            QVERIFY2(found.contains(fault), qPrintable(found));
    }

    void shrinkKeepsOnlyWhatFails() {
        // Whatever seed 42 yields, the removal put in the middle and the paint added at the end
        // make the sequence fail from the start, as shrink() needs.
        Sequence sequence = generate(42, GenerateOptions());
        sequence.ops.insert(sequence.ops.begin() + std::ptrdiff_t(sequence.ops.size() / 2),
                            Op{OpKind::DeleteAll, 0});
        sequence.ops.push_back(Op{OpKind::Paint, 7});
        // Fails while a removal of all comes before a paint of 7 ms.
        const auto fails = [](const Sequence& s) {
            // Stays set once a removal was seen, so the order counts: a paint of 7 ahead of the
            // first removal does not make the sequence fail.
            bool removed = false;
            for (const Op& op : s.ops) {
                removed |= op.kind == OpKind::DeleteAll;
                if (removed && op.kind == OpKind::Paint && op.arg == 7)
                    return true;
            }
            return false;
        };
        const Sequence shortest = shrink(sequence, fails);
        // Neither operation can go without the failure going too, so two is the minimum. This
        // check also comes before the indexing below, because it returns when the size is wrong.
        QCOMPARE(shortest.ops.size(), std::size_t(2));
        QCOMPARE(int(shortest.ops[0].kind), int(OpKind::DeleteAll));
        QCOMPARE(shortest.size(), std::size_t(2)); // no listener action left either
    }
};

// Creates a QCoreApplication only, so this suite runs without a display. A test that needs a
// widget cannot live here.
QTEST_GUILESS_MAIN(LifecycleTest)
#include "tst_lifecycle.moc"
