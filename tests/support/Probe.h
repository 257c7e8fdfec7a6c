#ifndef OV_TESTS_PROBE_H
#define OV_TESTS_PROBE_H

// A listener that writes every callback it receives into a journal that
// outlives it, so a test can check the order of calls and that nothing is
// called after it was deleted. Probes write under the journal's lock, so a
// test may read it through has(), count(), snapshot() and take() while they
// run on the render thread.

#include <ov/render/OVRenderListener.h>

#include <QString>
#include <QStringList>
#include <QtTest>

#include <functional>
#include <mutex>
#include <set>

namespace ovtest {

struct Journal {
    QStringList calls;
    std::set<const void*> alive;
    int callsToDead = 0;
    mutable std::mutex lock; // over the fields above

    // The journal of the running test; probes reach it without reading
    // themselves, since a dead probe must not be read.
    static Journal*& current() {
        static Journal* journal = nullptr;
        return journal;
    }

    // Makes this journal, emptied, the running test's: for a suite's init().
    void start() {
        const std::lock_guard<std::mutex> hold(lock);
        calls.clear();
        alive.clear();
        callsToDead = 0;
        current() = this;
    }

    // For a suite's cleanup(): no probe was called after it was deleted, and
    // every probe was deleted.
    void verifyClean() const {
        QCOMPARE(callsToDead, 0);
        QVERIFY2(alive.empty(), "a listener was never deleted");
    }

    QString take() {
        const std::lock_guard<std::mutex> hold(lock);
        const QString text = calls.join(QLatin1Char(' '));
        calls.clear();
        return text;
    }

    int count(const QString& call) const {
        const std::lock_guard<std::mutex> hold(lock);
        return int(calls.count(call));
    }

    QStringList snapshot() const {
        const std::lock_guard<std::mutex> hold(lock);
        return calls;
    }

    bool has(const QString& call) const {
        const std::lock_guard<std::mutex> hold(lock);
        return calls.contains(call);
    }

    void note(const QString& call) {
        const std::lock_guard<std::mutex> hold(lock);
        calls << call;
    }
};

class Probe : public ov::OVRenderListener {
public:
    using Action = std::function<void(ov::OVRenderArea&)>;

    explicit Probe(QString name) : name(std::move(name)) {
        Journal& journal = *Journal::current();
        const std::lock_guard<std::mutex> hold(journal.lock);
        journal.alive.insert(this);
    }
    ~Probe() override {
        Journal& journal = *Journal::current();
        const std::lock_guard<std::mutex> hold(journal.lock);
        journal.alive.erase(this);
        journal.calls << name + QStringLiteral(".deleted");
    }

    void create(ov::OVRenderArea& area) override { call("create", onCreate, area); }
    void reshape(ov::OVRenderArea& area) override { call("reshape", onReshape, area); }
    void render(ov::OVRenderArea& area) override { call("render", onRender, area); }
    void stop(ov::OVRenderArea& area) override { call("stop", onStop, area); }

    Action onCreate, onReshape, onRender, onStop;

private:
    void call(const char* what, const Action& action, ov::OVRenderArea& area) {
        Journal& journal = *Journal::current();
        {
            const std::lock_guard<std::mutex> hold(journal.lock);
            if (journal.alive.count(this) == 0) {
                ++journal.callsToDead;
                return;
            }
            journal.calls << name + QLatin1Char('.') + QLatin1String(what);
        }
        // Not under the lock: the action may delete probes.
        if (action) {
            const Action keep = action; // the action may delete this listener
            keep(area);
        }
    }

    QString name;
};

} // namespace ovtest

#endif
