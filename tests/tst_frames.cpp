// Listeners added to a running widget, and who owns a listener.

#include "support/Await.h"
#include "support/LeakCheck.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QWindow>
#include <QtTest>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// A list of calls that the render thread writes while the test reads it.
class Calls {
public:
    // The lock covers one append, so entries from two threads may interleave between chained
    // calls, but each entry stays whole.
    Calls& operator<<(const QString& call) {
        const std::lock_guard<std::mutex> hold(lock);
        list << call;
        return *this;
    }
    // Returns a copy made under the lock, so the caller can search or filter it while the render
    // thread goes on appending.
    QStringList snapshot() const {
        const std::lock_guard<std::mutex> hold(lock);
        return list;
    }
    // Reads through snapshot() and takes no lock itself: the mutex is not recursive, so holding it
    // here as well would deadlock.
    bool contains(const QString& call) const { return snapshot().contains(call); }
    bool isEmpty() const { return snapshot().isEmpty(); }

private:
    mutable std::mutex lock;
    QStringList list;
};

// Writes its callbacks into a list that outlives it, reshape with the sizes
// the area reported, and notes its deletion.
class Recorder : public ov::OVRenderListener {
public:
    Recorder(QString name, Calls& calls) : name(std::move(name)), calls(calls) {}
    // The destructor still writes to the list, so the Calls object must outlive the widget or
    // pointer that owns the listener.
    ~Recorder() override { calls << name + QStringLiteral(".deleted"); }

    void create(ov::OVRenderArea&) override { calls << name + QStringLiteral(".create"); }
    void reshape(ov::OVRenderArea& area) override {
        // Each arg() fills the lowest marker left, so the order matters: A at 320x240 with a
        // framebuffer twice that size gives "A.reshape 320x240 640x480".
        calls << QStringLiteral("%1.reshape %2x%3 %4x%5")
                     .arg(name)
                     .arg(area.getWidth())
                     .arg(area.getHeight())
                     .arg(area.getFramebufferWidth())
                     .arg(area.getFramebufferHeight());
    }
    void render(ov::OVRenderArea&) override { calls << name + QStringLiteral(".render"); }
    void stop(ov::OVRenderArea&) override { calls << name + QStringLiteral(".stop"); }

private:
    QString name;
    Calls& calls;
};

// The calls of one listener, in order.
QStringList callsOf(const Calls& calls, const QString& name) {
    // The anchor and the escaped dot keep B from matching a longer name that ends in B. The name
    // enters the pattern unescaped, so it must hold no special characters.
    return calls.snapshot().filter(QRegularExpression(QStringLiteral("^%1\\.").arg(name)));
}

// Compares whole entries, which suits calls written without arguments; reshape entries carry sizes
// and need reshapes().
int count(const Calls& calls, const QString& call) {
    return int(calls.snapshot().count(call));
}

int reshapes(const Calls& calls, const QString& name) {
    return int(calls.snapshot()
                   .filter(QRegularExpression(QStringLiteral("^%1\\.reshape").arg(name)))
                   .count());
}

} // namespace

// Qt Test runs each slot once for every row of the slot with the same name plus _data; QFETCH
// reads the row's values by column name.
class FramesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A listener added while the widget runs, the timer off: with the option
    // on it starts at the next frame, which adding it asked for; with it off
    // it waits for the next resize.
    void listenerAddedWhileRunning_data() {
        QTest::addColumn<bool>("onNextFrame");
        QTest::addRow("at the next frame") << true;
        QTest::addRow("at the next resize") << false;
    }

    void listenerAddedWhileRunning() {
        QFETCH(bool, onNextFrame);
        // Declared outside the inner block, so the list is still there when the widget's
        // destruction deletes the listeners, and can be checked afterwards.
        Calls calls;
        {
            ovtest::Widget widget;
            widget.resize(320, 240);
            widget.addRenderListener(*new Recorder(QStringLiteral("A"), calls));
            widget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&widget));
            // B must join a widget that already draws, so the test first waits for a frame of A.
            QVERIFY(
                ovtest::await([&] { return calls.contains(QStringLiteral("A.render")); }, 30000));
            widget.setCreateOnNextFrame(onNextFrame);
            // Taken before B is added, as the baseline that shows whether adding B reshapes A.
            const int aReshapes = reshapes(calls, QStringLiteral("A"));
            // Must match the text Recorder::reshape writes after the word reshape, character for
            // character, since it is compared as part of an entry.
            const QString size = QStringLiteral("%1x%2 %3x%4")
                                     .arg(widget.getWidth())
                                     .arg(widget.getHeight())
                                     .arg(widget.getFramebufferWidth())
                                     .arg(widget.getFramebufferHeight());

            QVERIFY(widget.addRenderListener(*new Recorder(QStringLiteral("B"), calls)));
            if (onNextFrame) {
                QVERIFY(ovtest::await([&] { return calls.contains(QStringLiteral("B.render")); },
                                      30000));
                // Further frames may already have been recorded, so just the first three entries
                // of B are compared.
                QCOMPARE(
                    callsOf(calls, QStringLiteral("B")).mid(0, 3),
                    QStringList({QStringLiteral("B.create"), QStringLiteral("B.reshape ") + size,
                                 QStringLiteral("B.render")}));
                // The others are not reshaped for it.
                QCOMPARE(reshapes(calls, QStringLiteral("A")), aReshapes);
            } else {
                // The wait below needs a count above this one, so a frame has certainly passed
                // before B's list is checked; without it an empty list would prove nothing.
                const int frames = count(calls, QStringLiteral("A.render"));
                widget.requestFrame();
                QVERIFY(ovtest::await(
                    [&] { return count(calls, QStringLiteral("A.render")) > frames; }, 30000));
                QVERIFY(callsOf(calls, QStringLiteral("B")).isEmpty());
                // Differs from the 320x240 set at the start, so the widget really changes size.
                widget.resize(300, 220);
                QVERIFY(ovtest::await([&] { return calls.contains(QStringLiteral("B.create")); },
                                      30000));
                // create and reshape are separate entries, so a reader can see the first before
                // the second is written; hence a second wait.
                QVERIFY(
                    ovtest::await([&] { return reshapes(calls, QStringLiteral("B")) > 0; }, 30000));
                QCOMPARE(callsOf(calls, QStringLiteral("B")).mid(0, 2),
                         QStringList({QStringLiteral("B.create"),
                                      QStringLiteral("B.reshape 300x220 %1x%2")
                                          .arg(widget.getFramebufferWidth())
                                          .arg(widget.getFramebufferHeight())}));
            }
        }
        // Exactly one entry rules out both a leaked listener and one deleted twice.
        QCOMPARE(count(calls, QStringLiteral("A.deleted")), 1);
        QCOMPARE(count(calls, QStringLiteral("B.deleted")), 1);
    }

    // What addRenderListener answers, and who deletes the listener: the
    // widget once it took it, the caller's pointer (or nobody, for a
    // reference) once it refused it.
    void ownership_data() {
        QTest::addColumn<QString>("passed");
        QTest::addColumn<bool>("stopped");
        QTest::addRow("reference, taken") << "reference" << false;
        QTest::addRow("reference, refused") << "reference" << true;
        QTest::addRow("unique_ptr, taken") << "unique_ptr" << false;
        QTest::addRow("unique_ptr, refused") << "unique_ptr" << true;
        QTest::addRow("temporary unique_ptr, taken") << "temporary" << false;
        QTest::addRow("temporary unique_ptr, refused") << "temporary" << true;
        QTest::addRow("empty unique_ptr") << "empty" << false;
        // The widget would delete it: refused, with a warning.
        QTest::addRow("on the stack, refused") << "stack" << false;
    }

    void ownership() {
        QFETCH(QString, passed);
        QFETCH(bool, stopped);
        Calls calls;
        // Held by pointer so that the test can destroy the widget at a chosen point. It is not
        // shown, and the checks below expect no entry but the deletion.
        auto widget = std::make_unique<ovtest::Widget>();
        if (stopped)
            widget->stopRendering();

        Recorder* listener = nullptr;
        std::unique_ptr<Recorder> held;
        // Builds the listener inside this function's own frame, and just for the row that needs it
        // there.
        std::optional<Recorder> onStack;
        bool taken = false;
        if (passed == QLatin1String("stack")) {
            onStack.emplace(QStringLiteral("L"), calls);
            // Has to be set before the call that warns. The text must match in full, and Qt Test
            // fails the row if the message does not come.
            QTest::ignoreMessage(QtWarningMsg,
                                 "OVWidget::addRenderListener: the listener is on the stack; the "
                                 "widget deletes its listeners, so pass one made with new or a "
                                 "std::unique_ptr");
            taken = widget->addRenderListener(*onStack);
        } else if (passed == QLatin1String("reference")) {
            listener = new Recorder(QStringLiteral("L"), calls);
            taken = widget->addRenderListener(*listener);
        } else if (passed == QLatin1String("unique_ptr")) {
            held = std::make_unique<Recorder>(QStringLiteral("L"), calls);
            // The address is saved before the move, because held is null once the widget has taken
            // the listener.
            listener = held.get();
            taken = widget->addRenderListener(std::move(held));
            // What it kept, or what it left.
            QCOMPARE(held.get(), taken ? nullptr : listener);
        } else if (passed == QLatin1String("temporary")) {
            // The temporary dies at the end of this statement, so a refused listener is already
            // recorded as deleted when the checks below run.
            taken =
                widget->addRenderListener(std::make_unique<Recorder>(QStringLiteral("L"), calls));
        } else {
            // No branch filled held for this row, so a null pointer is passed.
            taken = widget->addRenderListener(std::move(held));
        }
        QCOMPARE(taken,
                 !stopped && passed != QLatin1String("empty") && passed != QLatin1String("stack"));
        // A refused temporary is gone with its pointer; nothing else is
        // deleted before the widget goes.
        QCOMPARE(count(calls, QStringLiteral("L.deleted")),
                 passed == QLatin1String("temporary") && stopped ? 1 : 0);

        // Destroyed while held and onStack may still own a listener, so a deletion recorded by now
        // is not the caller's doing.
        widget.reset();
        if (passed == QLatin1String("empty"))
            QVERIFY(calls.isEmpty());
        else if (taken || passed == QLatin1String("temporary"))
            QCOMPARE(calls.snapshot(), QStringList(QStringLiteral("L.deleted")));
        else
            QVERIFY(calls.isEmpty()); // still the caller's
        // Does nothing when the pointer is already empty, so it needs no check of the row.
        held.reset();
        onStack.reset();
        // After a refusal no smart pointer owns this listener, so the test deletes it by hand.
        if (passed == QLatin1String("reference") && !taken)
            delete listener;
        // By now every owner has let go: whichever path the row took, the one listener was deleted
        // once.
        if (passed != QLatin1String("empty"))
            QCOMPARE(count(calls, QStringLiteral("L.deleted")), 1);
    }
};

OV_TEST_MAIN(FramesTest)
#include "tst_frames.moc"
