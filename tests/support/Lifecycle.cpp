/*
 * Tests listener lifetimes with random sequences: generate() turns a seed into host operations
 * plus scripts of what listeners do inside their callbacks, and runOnCycle() plays them on a
 * RenderCycle under the fake clock. The Recorder keeps track of the listeners and gathers one
 * trace of events, which checkContract() tests against general rules and Model then replays event
 * by event. Listeners reach the Recorder through one global pointer, so it must exist before the
 * first listener is made. Recorder and Model have to number, resolve and count alike, or their
 * events part. shrink() cuts a failing sequence down.
 */
#include "Lifecycle.h"

#include "CycleArea.h"
#include "TestHook.h"

#include <algorithm>
#include <memory>
#include <new>
#include <sstream>

namespace ovfuzz {

using ovtest::CycleArea;
using ovtest::fakeClock;
using ovtest::fakeNow;

namespace {

// Index 4 is no callback: Tombstone reports its own destruction with it, and Model::choose() names
// an expected deletion with it. Numbers outside the table print as "?".
const char* callbackName(int what) {
    static const char* const names[] = {"create", "reshape", "render", "stop", "delete"};
    return what >= 0 && what < 5 ? names[what] : "?";
}

const char* opName(OpKind kind) {
    switch (kind) {
    case OpKind::AddNew:
        return "add a new listener";
    case OpKind::AddExisting:
        return "add again";
    case OpKind::Delete:
        return "delete";
    case OpKind::DeleteFresh:
        return "delete a never registered listener";
    case OpKind::DeleteAll:
        return "delete all";
    case OpKind::Stop:
        return "stop rendering";
    case OpKind::Resize:
        return "resize";
    case OpKind::Paint:
        return "paint";
    case OpKind::Show:
        return "show";
    case OpKind::Hide:
        return "hide";
    case OpKind::RenderPeriodically:
        return "render periodically";
    case OpKind::StopRenderPeriodically:
        return "stop rendering periodically";
    case OpKind::Destroy:
        return "destroy the widget";
    }
    return "?";
}

const char* actionName(ActionKind kind) {
    switch (kind) {
    case ActionKind::Stop:
        return "stopRendering";
    case ActionKind::AddNew:
        return "add a new listener";
    case ActionKind::AddExisting:
        return "add again";
    case ActionKind::Delete:
        return "delete";
    case ActionKind::DeleteSelf:
        return "delete itself";
    case ActionKind::DeleteFresh:
        return "delete a never registered listener";
    case ActionKind::DeleteAll:
        return "delete all";
    case ActionKind::Throw:
        return "throw";
    }
    return "?";
}

// Deleted listeners become this: it reports what still reaches them.
class Tombstone : public ov::OVRenderListener {
public:
    explicit Tombstone(int id) : id(id) {}
    // Catches a second delete: the storage is still there, the virtual destructor call lands here,
    // and the trace gets a Fault instead of a corrupted heap.
    ~Tombstone() override { report(4); }
    static void operator delete(void*) {} // the storage stays in quarantine

    void create(ov::OVRenderArea&) override { report(0); }
    void reshape(ov::OVRenderArea&) override { report(1); }
    void render(ov::OVRenderArea&) override { report(2); }
    void stop(ov::OVRenderArea&) override { report(3); }

private:
    void report(int what) { Recorder::current()->record({Event::Fault, id, what}); }
    int id;
};

// The listener of these runs. Its callbacks read nothing of it but the id,
// before anything they do can delete it.
class Listener : public ov::OVRenderListener {
public:
    explicit Listener(int id) : id(id) { Recorder::current()->constructed(id, this); }
    ~Listener() override { Recorder::current()->destroyed(id); }

    static void* operator new(std::size_t size) { return ::operator new(size); }
    // Runs after ~Listener(), whose call of destroyed() left the id in lastDestroyed; the member
    // itself can no longer be read. The storage is kept and a Tombstone built in it, so a later
    // call through a stale pointer is recorded under the right id.
    static void operator delete(void* storage) {
        Recorder& recorder = *Recorder::current();
        const std::lock_guard<std::recursive_mutex> hold(recorder.mutex);
        recorder.quarantine.push_back(storage);
        new (storage) Tombstone(recorder.lastDestroyed);
    }

    void create(ov::OVRenderArea& area) override { dispatch(id, Callback::Create, area); }
    void reshape(ov::OVRenderArea& area) override { dispatch(id, Callback::Reshape, area); }
    void render(ov::OVRenderArea& area) override { dispatch(id, Callback::Render, area); }
    void stop(ov::OVRenderArea& area) override { dispatch(id, Callback::Stop, area); }

private:
    static void dispatch(int id, Callback what, ov::OVRenderArea& area) {
        Recorder::current()->call(id, what, area);
    }
    const int id;
};

static_assert(sizeof(Tombstone) <= sizeof(Listener), "a tombstone must fit a listener");

// Returns an index with the probability weight / sum: a weight of 6 in a sum of 87 comes up in
// about 7 percent of the draws. A weight of 0 rules its index out.
int pick(std::mt19937_64& random, std::initializer_list<double> weights) {
    std::discrete_distribution<int> distribution(weights);
    return distribution(random);
}

} // namespace

// ---- sequences --------------------------------------------------------------

std::size_t Sequence::size() const {
    std::size_t n = ops.size();
    for (const auto& script : scripts)
        n += script.size();
    return n;
}

std::string Sequence::describe(int listenersUsed) const {
    std::ostringstream out;
    out << "seed " << seed << ", " << ops.size() << " operations:\n";
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        out << "  " << i + 1 << ". " << opName(op.kind);
        switch (op.kind) {
        case OpKind::AddExisting:
        case OpKind::Delete:
            out << " [living listener " << op.arg << "]";
            break;
        case OpKind::Paint:
            out << " (+" << op.arg << " ms)";
            break;
        case OpKind::Resize:
            out << " (" << op.arg << " px)";
            break;
        case OpKind::RenderPeriodically:
            out << " (" << op.arg << " ms)";
            break;
        default:
            break;
        }
        out << '\n';
    }
    for (int id = 0; id < listenersUsed && id < int(scripts.size()); ++id)
        for (const Action& action : scripts[id]) {
            out << "  listener #" << id << ", " << callbackName(int(action.on)) << " call "
                << action.nth << ": " << actionName(action.kind);
            if (action.kind == ActionKind::AddExisting || action.kind == ActionKind::Delete)
                out << " [living listener " << action.target << "]";
            out << '\n';
        }
    return out.str();
}

// The number and order of draws decide what a seed means, so an added draw changes what follows
// it. How discrete_distribution uses the generator is left to the standard library, so a seed may
// give another sequence elsewhere.
Sequence generate(std::uint64_t seed, const GenerateOptions& options) {
    std::mt19937_64 random(seed);
    Sequence sequence;
    sequence.seed = seed;
    const int count = 1 + int(random() % std::uint64_t(options.maxOps));
    for (int i = 0; i < count; ++i) {
        // Mostly growth and frames: stopping ends the interesting part early.
        const int kind = options.widget ? pick(random, {18, 6, 9, 2, 1, 2, 12, 26, 3, 3, 3, 2, 0})
                                        : pick(random, {18, 6, 9, 2, 1, 2, 12, 26, 0, 0, 0, 0, 1});
        // The position of a weight is the numeric value of the OpKind, so both lists must follow
        // the enum's order. With a widget, value 12 has weight 0; without one, values 8 to 11
        // have.
        Op op{OpKind(kind), 0};
        switch (op.kind) {
        case OpKind::AddExisting:
        case OpKind::Delete:
            op.arg = int(random() % 8);
            break;
        case OpKind::Paint:
            op.arg = int(random() % 40);
            break;
        case OpKind::Resize:
            op.arg = int(random() % 300);
            break;
        case OpKind::RenderPeriodically:
            op.arg = int(random() % 3);
            break;
        default:
            break;
        }
        sequence.ops.push_back(op);
    }
    // Listeners with ids from 48 on have no script, so a chain of listeners that add new listeners
    // runs out of actions.
    sequence.scripts.resize(48);
    for (auto& script : sequence.scripts) {
        if (random() % 2)
            continue;
        const int actions = 1 + int(random() % 3);
        for (int i = 0; i < actions; ++i) {
            Action action{};
            action.on = Callback(random() % 4);
            // Mostly the first call: two draws in three give 1, and the rest spread evenly over 1
            // to 3, so 1 has a chance of 7/9 and 2 and 3 have 1/9 each.
            action.nth = 1 + int(random() % 3 == 0 ? random() % 3 : 0);
            action.kind = ActionKind(options.throws ? pick(random, {14, 16, 8, 18, 14, 4, 4, 8})
                                                    : pick(random, {14, 16, 8, 18, 14, 4, 4, 0}));
            action.target = int(random() % 8);
            script.push_back(action);
        }
    }
    return sequence;
}

// ---- events -----------------------------------------------------------------

bool Event::operator==(const Event& o) const {
    if (kind != o.kind || id != o.id || what != o.what)
        return false;
    // Other kinds are compared by these three fields alone. A snapshot's times are compared
    // exactly, so Model must do the same arithmetic as the cycle.
    if (kind != Snapshot)
        return true;
    return listeners == o.listeners && waiting == o.waiting && rendering == o.rendering &&
           stopRequested == o.stopRequested && inCallbacks == o.inCallbacks && time == o.time &&
           delta == o.delta;
}

std::string Event::text() const {
    std::ostringstream out;
    switch (kind) {
    case Call:
        out << '#' << id << '.' << callbackName(what);
        break;
    case Deleted:
        out << '#' << id << ".deleted";
        break;
    case DriverDeleted:
        out << '#' << id << ".deleted-by-test";
        break;
    case Accepted:
        out << '#' << id << ".accepted";
        break;
    case Refused:
        out << '#' << id << ".refused";
        break;
    case Finished:
        out << "finishedRendering";
        break;
    case OpBegin:
        out << "<" << opName(OpKind(what)) << ">";
        break;
    case Threw:
        out << "threw";
        break;
    case Snapshot:
        out << "state{listeners " << listeners << ", waiting " << waiting << ", rendering "
            << rendering << ", stop requested " << stopRequested << ", in callbacks " << inCallbacks
            << ", time " << time << ", delta " << delta << "}";
        break;
    case Fault:
        out << "FAULT " << callbackName(what) << " of deleted #" << id;
        break;
    case OpEnd:
        out << "</" << opName(OpKind(what)) << ">";
        break;
    }
    return out.str();
}

// ---- recorder ---------------------------------------------------------------

Recorder*& Recorder::current() {
    static Recorder* recorder = nullptr;
    return recorder;
}

Recorder::Recorder(const Sequence& sequence) : sequence(sequence) {
    current() = this;
}

Recorder::~Recorder() {
    // Whatever was never deleted is reported by the run; reclaim it here.
    driverDeleting = true;
    // destroyed() erases the entry while the delete runs, so begin() is taken anew each round; an
    // iterator kept across it would dangle.
    while (!alive.empty())
        delete alive.begin()->second;
    // Follows the deletes, since each of them adds to the quarantine. Only the storage is freed;
    // running the tombstones' destructors would report faults.
    for (void* storage : quarantine)
        ::operator delete(storage);
    current() = nullptr;
}

void Recorder::record(const Event& event) {
    const std::lock_guard<std::recursive_mutex> hold(mutex);
    trace.push_back(event);
}

void Recorder::constructed(int id, ov::OVRenderListener* listener) {
    const std::lock_guard<std::recursive_mutex> hold(mutex);
    alive[id] = listener;
}

void Recorder::destroyed(int id) {
    const std::lock_guard<std::recursive_mutex> hold(mutex);
    alive.erase(id);
    lastDestroyed = id;
    // Tells a deletion by the cycle or widget from one by the test itself; checkContract() rejects
    // the second kind for an accepted listener.
    trace.push_back({driverDeleting ? Event::DriverDeleted : Event::Deleted, id});
}

// The pointer from new is not kept here, because the constructor files it in alive. A new listener
// starts as owned: until a host takes it, deleting it is the test's duty.
int Recorder::makeListener() {
    const std::lock_guard<std::recursive_mutex> hold(mutex);
    const int id = nextId++;
    new Listener(id);
    owned.insert(id);
    return id;
}

void Recorder::offer(int id) {
    std::unique_lock<std::recursive_mutex> hold(mutex);
    offerHeld(hold, id);
}

// Expects hold to be locked. For a host call the lock is given up during add(), so that callbacks
// on another thread can record meanwhile; pinned marks the listener so that scripted actions do
// not delete it while add() still uses the reference.
void Recorder::offerHeld(std::unique_lock<std::recursive_mutex>& hold, int id) {
    ov::OVRenderListener& listener = *alive.at(id);
    const bool pin = hostCall();
    if (pin) {
        pinned = id;
        pinnedAccepted = false;
        hold.unlock();
    }
    const bool taken = host->add(listener);
    if (pin) {
        hold.lock();
        pinned = -1;
        // A callback of it came first.
        if (pinnedAccepted)
            return;
    }
    if (taken) {
        owned.erase(id);
        trace.push_back({Event::Accepted, id});
    } else {
        trace.push_back({Event::Refused, id});
    }
}

// Ownership is dropped before the call, since the listener is handed over for deletion even if it
// was never registered. Without a host call the lock stays held, and a stop callback on the same
// thread locks the recursive mutex again.
void Recorder::removeHeld(std::unique_lock<std::recursive_mutex>& hold, int id) {
    owned.erase(id);
    ov::OVRenderListener& listener = *alive.at(id);
    if (!hostCall()) {
        host->remove(listener);
        return;
    }
    pinned = id;
    hold.unlock();
    // Takes the lock back and clears the pin even when remove() throws, as a stop callback
    // scripted to throw can make it.
    struct Unpin {
        std::unique_lock<std::recursive_mutex>& hold;
        int& pinned;
        ~Unpin() {
            hold.lock();
            pinned = -1;
        }
    } unpin{hold, pinned};
    host->remove(listener);
}

int Recorder::pick(int target) {
    return target < 0 ? makeListener() : resolve(target);
}

void Recorder::hostOffer(int target) {
    std::unique_lock<std::recursive_mutex> hold(mutex);
    const int id = pick(target);
    if (id >= 0)
        offerHeld(hold, id);
}

bool Recorder::hostRemove(int target) {
    std::unique_lock<std::recursive_mutex> hold(mutex);
    const int id = pick(target);
    if (id < 0)
        return true;
    removeHeld(hold, id);
    return alive.count(id) == 0;
}

int Recorder::held() {
    const std::lock_guard<std::recursive_mutex> hold(mutex);
    for (const auto& entry : alive)
        if (!owned.count(entry.first))
            return entry.first;
    return -1;
}

// Picks by position among the living listeners in id order: with 0, 2 and 5 alive, target 7 gives
// 7 % 3 = 1, which is listener 2. Model::resolve() does the same, so both pick the same id while
// their living listeners agree. Targets must not be negative.
int Recorder::resolve(int target) const {
    if (alive.empty())
        return -1;
    auto it = alive.begin();
    std::advance(it, target % int(alive.size()));
    return it->first;
}

void Recorder::deleteOwned() {
    const std::lock_guard<std::recursive_mutex> hold(mutex);
    driverDeleting = true;
    const std::set<int> mine = owned;
    for (int id : mine)
        delete alive.at(id);
    owned.clear();
    driverDeleting = false;
}

// Held for the whole callback: its actions call the widget at once on the
// callback's thread.
void Recorder::call(int id, Callback what, ov::OVRenderArea& area) {
    std::unique_lock<std::recursive_mutex> hold(mutex);
    // The host's offer of it has taken effect, and its call has not returned yet.
    if (id == pinned && owned.erase(id)) {
        // offerHeld() sees this and adds no second Accepted. It has to precede the call in the
        // trace, because checkContract() rejects a create, reshape or render of a listener not yet
        // accepted. A listener offered again is no longer owned, so its callbacks do not count as
        // acceptance.
        pinnedAccepted = true;
        trace.push_back({Event::Accepted, id});
    }
    trace.push_back({Event::Call, id, int(what)});
    // Counted per listener and callback, so an nth of 2 on Render means the second render call of
    // this listener.
    const int n = ++counts[{id, int(what)}];
    if (id >= int(sequence.scripts.size()))
        return;
    // Several actions can match one call. They run in script order, even after one of them deleted
    // the listener, as nothing here reads the listener itself.
    for (const Action& action : sequence.scripts[id]) {
        if (action.on != what || action.nth != n)
            continue;
        int target = -1;
        switch (action.kind) {
        case ActionKind::Stop:
            area.stopRendering();
            break;
        case ActionKind::AddNew:
            offer(makeListener());
            break;
        case ActionKind::AddExisting:
            if ((target = resolve(action.target)) >= 0)
                offer(target);
            break;
        case ActionKind::Delete:
            target = resolve(action.target);
            break;
        case ActionKind::DeleteSelf:
            target = alive.count(id) ? id : -1;
            break;
        case ActionKind::DeleteFresh:
            target = makeListener();
            break;
        case ActionKind::DeleteAll:
            // The host's listener may be among them.
            if (pinned >= 0)
                break;
            // Carries the listener's id where host operations carry -1; checkContract() tells by
            // it that this removal takes effect at its start.
            trace.push_back({Event::OpBegin, id, int(OpKind::DeleteAll)});
            host->removeAll();
            break;
        case ActionKind::Throw:
            throw ListenerThrow();
        }
        // AddExisting sets target too but has made its offer already. A pinned listener is left
        // alone because the host's call still refers to it.
        if (target >= 0 && target != pinned && action.kind != ActionKind::AddExisting)
            removeHeld(hold, target);
    }
}

// ---- the contract -----------------------------------------------------------

std::string checkContract(const std::vector<Event>& trace, bool effectAtReturn) {
    struct State {
        bool accepted = false, created = false, stopped = false, deleted = false;
    };
    std::map<int, State> states;
    // Set when rendering ends by finishedRendering, by a removal of all or by destruction; from
    // then on stop is the one callback still allowed.
    bool ended = false;
    int finished = 0;
    for (std::size_t i = 0; i < trace.size(); ++i) {
        const Event& e = trace[i];
        State& s = states[e.id]; // -1 collects the events of no listener
        const std::string at = " (event " + std::to_string(i + 1) + ")";
        switch (e.kind) {
        case Event::Fault:
            return e.text() + at;
        case Event::Accepted:
            s.accepted = true;
            break;
        case Event::OpBegin:
        case Event::OpEnd: {
            // With effectAtReturn, a host's operation counts from its return; one from a callback,
            // whose id is 0 or more, counts from its start. For a host's delete all with the flag,
            // OpBegin gives false == true and is passed over, and OpEnd gives true == true and
            // sets ended.
            const bool atReturn = effectAtReturn && e.id < 0;
            if ((e.kind == Event::OpEnd) == atReturn &&
                (e.what == int(OpKind::DeleteAll) || e.what == int(OpKind::Destroy)))
                ended = true;
            break;
        }
        case Event::Finished:
            if (++finished > 1)
                return "finishedRendering emitted twice" + at;
            ended = true;
            break;
        case Event::Call:
            if (s.deleted)
                return e.text() + " after its deletion" + at;
            // Judged ahead of the other rules, since stop may come after rendering has ended. A
            // listener deleted without having been offered can get a stop too, so create is
            // demanded only of accepted ones.
            if (e.what == int(Callback::Stop)) {
                if (s.accepted && !s.created)
                    return e.text() + " before create" + at;
                s.stopped = true;
                break;
            }
            if (s.stopped)
                return e.text() + " after its stop" + at;
            if (!s.accepted)
                return e.text() + " of a listener never accepted" + at;
            if (ended)
                return e.text() + " once rendering had ended" + at;
            if (e.what != int(Callback::Create) && !s.created)
                return e.text() + " before create" + at;
            if (e.what == int(Callback::Create))
                s.created = true;
            break;
        case Event::Deleted:
        case Event::DriverDeleted:
            if (s.deleted)
                return e.text() + ": deleted twice" + at;
            // Acceptance passes ownership on, so the test must not be the one that still has to
            // delete the listener.
            if (e.kind == Event::DriverDeleted && s.accepted)
                return e.text() + ": an accepted listener was left to its host" + at;
            s.deleted = true;
            break;
        default:
            break;
        }
    }
    for (const auto& entry : states)
        if (entry.first >= 0 && !entry.second.deleted)
            return "listener #" + std::to_string(entry.first) + " was never deleted";
    return std::string();
}

// ---- the model --------------------------------------------------------------

namespace {

// Thrown to abandon the replay. It is unrelated to ListenerThrow, so the handlers that imitate a
// listener's exception let it through to run().
struct Divergence {
    std::string text;
};

// The frame cycle as its contract states it, over ids. Entries are never
// compacted: a removed one is only marked, so "the entries present when a walk
// began" is simply the size at that moment. Where the cycle may choose an
// order (the removal of all), the model follows the recorded trace and checks
// that the choice was allowed.
class Model {
public:
    Model(const Sequence& sequence, const std::vector<Event>& real)
        : sequence(sequence), real(real) {}

    // Predicts the events of the sequence and matches them against the recorded ones; an empty
    // string means agreement. An operation gives OpBegin, its own events, Threw if an exception
    // got out, then a Snapshot, in the order runOnCycle() writes them. Destroy has no Snapshot.
    std::string run() {
        try {
            bool destroyed = false;
            for (const Op& op : sequence.ops) {
                emit({Event::OpBegin, -1, int(op.kind)});
                if (op.kind == OpKind::Destroy) {
                    shutdown();
                    destroyed = true;
                    break;
                }
                try {
                    host(op);
                } catch (const ListenerThrow&) {
                    emit({Event::Threw});
                }
                emit(snapshot());
            }
            if (!destroyed) {
                emit({Event::OpBegin, -1, int(OpKind::Destroy)});
                shutdown();
            }
            // What no host took is deleted by the test, after the shutdown as in runOnCycle() and
            // by ascending id as in deleteOwned().
            for (int id : std::set<int>(owned))
                emit({Event::DriverDeleted, id});
            if (cursor != real.size())
                throw Divergence{"the cycle did more: " + real[cursor].text()};
        } catch (const Divergence& divergence) {
            std::ostringstream out;
            out << "diverged from the model at event " << cursor + 1 << ": " << divergence.text
                << "\n  recorded:";
            const std::size_t from = cursor > 12 ? cursor - 12 : 0;
            for (std::size_t i = from; i < real.size() && i <= cursor + 3; ++i)
                out << (i == cursor ? " >>" : " ") << real[i].text();
            return out.str();
        }
        return std::string();
    }

private:
    struct Entry {
        int id;
        bool live;
    };
    // The work left of one removeAll(). destroy() reaches it through removals, so a nested removal
    // can strike out listeners that this one would otherwise stop or delete again.
    struct Removal {
        std::set<int> toStop, toDelete;
    };
    // Counts the walks and removals under way; the destructor keeps the count right when a
    // listener's exception unwinds. Above zero, stop() only leaves a request.
    struct Depth {
        explicit Depth(Model& m) : m(m) { ++m.depth; }
        ~Depth() { --m.depth; }
        Model& m;
    };
    // Marks a listener whose removal is under way, so that remove() and removeAll() called from
    // its stop callback leave it to the outer frame. Claims are scoped and nest, so the last one
    // pushed is the one to pop.
    struct Claim {
        Claim(Model& m, int id) : m(m) { m.claimed.push_back(id); }
        ~Claim() { m.claimed.pop_back(); }
        Model& m;
    };

    void emit(const Event& expected) {
        if (cursor >= real.size())
            throw Divergence{"expected " + expected.text() + ", the cycle did nothing more"};
        if (!(real[cursor] == expected))
            throw Divergence{"expected " + expected.text() + ", got " + real[cursor].text()};
        ++cursor;
    }

    // The cycle's choice of the next listener of a set, checked against the set.
    int choose(const std::set<int>& set, Event::Kind kind, int what) {
        // Only looks at the next event; the caller's call() or destroy() consumes it through
        // emit().
        if (cursor < real.size() && real[cursor].kind == kind && real[cursor].what == what &&
            set.count(real[cursor].id))
            return real[cursor].id;
        std::string ids;
        for (int id : set)
            ids += " #" + std::to_string(id);
        throw Divergence{std::string("expected a ") + callbackName(kind == Event::Call ? what : 4) +
                         " of one of" + ids + ", got " +
                         (cursor < real.size() ? real[cursor].text() : "nothing")};
    }

    Event snapshot() const {
        Event e{Event::Snapshot};
        for (const Entry& entry : entries)
            e.listeners += entry.live;
        for (const Entry& entry : inits)
            e.waiting += entry.live;
        e.rendering = rendering;
        e.stopRequested = stopRequested;
        e.inCallbacks = depth > 0;
        e.time = time;
        e.delta = lastTime < 0.0 ? 0.0 : time - lastTime;
        return e;
    }

    // True from the offer until create has returned; meanwhile the listener gets no reshape,
    // render or stop. It goes by id, so offering a registered listener again makes its older entry
    // wait too.
    bool isWaiting(int id) const {
        return std::any_of(inits.begin(), inits.end(),
                           [id](const Entry& e) { return e.live && e.id == id; });
    }
    bool isClaimed(int id) const {
        return std::find(claimed.begin(), claimed.end(), id) != claimed.end();
    }
    int resolve(int target) const {
        if (alive.empty())
            return -1;
        auto it = alive.begin();
        std::advance(it, target % int(alive.size()));
        return *it;
    }
    int makeListener() {
        alive.insert(nextId);
        owned.insert(nextId);
        return nextId++;
    }
    // Deleting a listener takes it out of every removal under way.
    void destroy(int id) {
        emit({Event::Deleted, id});
        alive.erase(id);
        for (Removal* removal : removals) {
            removal->toStop.erase(id);
            removal->toDelete.erase(id);
        }
    }

    // Mirrors Recorder::call() action by action; a change to one needs the same change in the
    // other. Offers and removals nest inside the walk that made the call, so the order of events
    // follows the recursion.
    void call(int id, Callback what) {
        emit({Event::Call, id, int(what)});
        const int n = ++counts[{id, int(what)}];
        if (id >= int(sequence.scripts.size()))
            return;
        for (const Action& action : sequence.scripts[id]) {
            if (action.on != what || action.nth != n)
                continue;
            int target = -1;
            switch (action.kind) {
            case ActionKind::Stop:
                stop();
                break;
            case ActionKind::AddNew:
                offer(makeListener());
                break;
            case ActionKind::AddExisting:
                if ((target = resolve(action.target)) >= 0)
                    offer(target);
                break;
            case ActionKind::Delete:
                target = resolve(action.target);
                break;
            case ActionKind::DeleteSelf:
                target = alive.count(id) ? id : -1;
                break;
            case ActionKind::DeleteFresh:
                target = makeListener();
                break;
            case ActionKind::DeleteAll:
                emit({Event::OpBegin, id, int(OpKind::DeleteAll)});
                removeAll();
                break;
            case ActionKind::Throw:
                throw ListenerThrow();
            }
            if (target >= 0 && action.kind != ActionKind::AddExisting) {
                owned.erase(target);
                remove(target);
            }
        }
    }

    void host(const Op& op) {
        switch (op.kind) {
        case OpKind::AddNew:
            offer(makeListener());
            break;
        case OpKind::AddExisting:
            if (resolve(op.arg) >= 0)
                offer(resolve(op.arg));
            break;
        case OpKind::Delete:
            if (resolve(op.arg) >= 0) {
                const int target = resolve(op.arg);
                owned.erase(target);
                remove(target);
            }
            break;
        case OpKind::DeleteFresh: {
            // Not offered, so it is in neither list: while rendering it still gets a stop, and
            // then it is deleted.
            const int target = makeListener();
            owned.erase(target);
            remove(target);
            break;
        }
        case OpKind::DeleteAll:
            removeAll();
            break;
        case OpKind::Stop:
            stop();
            break;
        case OpKind::Resize:
            resize();
            break;
        case OpKind::Paint:
            now += op.arg;
            paint();
            break;
        default:
            break;
        }
    }

    void offer(int id) {
        if (!rendering) {
            emit({Event::Refused, id});
            return;
        }
        // Offering an id twice gives it two entries, so once both creates are done it is reshaped
        // and rendered twice per walk.
        entries.push_back({id, true});
        inits.push_back({id, true});
        owned.erase(id);
        emit({Event::Accepted, id});
    }

    void resize() {
        if (!rendering)
            return;
        Depth d(*this);
        // Sizes are taken before the callbacks: a listener offered by a create or reshape of this
        // walk waits for the next resize. Elements are reached by index, because such an offer can
        // reallocate the vectors.
        const std::size_t toCreate = inits.size(), known = entries.size();
        for (std::size_t i = 0; i < toCreate; ++i) {
            if (!inits[i].live)
                continue;
            // If create throws, the walk ends here and the entry stays waiting, so the next resize
            // calls create again.
            call(inits[i].id, Callback::Create);
            inits[i].live = false; // only once create returned
        }
        for (std::size_t i = 0; i < known; ++i)
            if (entries[i].live && !isWaiting(entries[i].id))
                call(entries[i].id, Callback::Reshape);
    }

    void paint() {
        if (!rendering)
            return;
        // The clock starts at the first paint. With paints after steps of 5, 16 and 20 ms, time
        // goes 0, 0.016, 0.036 and the last delta is 0.020; the first 5 do not count.
        if (lastTime == -1.0)
            start = now;
        lastTime = time;
        time = double(now - start) / 1000.0;
        // A stop asked for in a create or reshape callback waits until here, and this frame calls
        // stop instead of render.
        if (stopRequested) {
            stopRequested = false;
            stop();
            return;
        }
        {
            Depth d(*this);
            const std::size_t known = entries.size();
            for (std::size_t i = 0; i < known; ++i)
                if (entries[i].live && !isWaiting(entries[i].id))
                    call(entries[i].id, Callback::Render);
        }
        // A stop asked for by a render callback is carried out at the end of the same frame. If a
        // render throws, this is skipped and the request stands until the next paint.
        if (stopRequested && depth == 0) {
            stopRequested = false;
            stop();
        }
    }

    void stop() {
        if (depth > 0) {
            stopRequested = true;
            return;
        }
        bool failed = false;
        {
            Depth d(*this);
            // The walk does not ask whether rendering is still on: a second stop by the host calls
            // stop again on the listeners present, but emits no further finishedRendering.
            const std::size_t known = entries.size();
            for (std::size_t i = 0; i < known; ++i)
                if (entries[i].live && !isWaiting(entries[i].id))
                    failed |= stopOne(entries[i].id);
        }
        // A stop callback that removed all has already cleared rendering, and then
        // finishedRendering is not emitted. Otherwise it comes after the last stop and ahead of
        // the held-back exception.
        if (rendering) {
            rendering = false;
            emit({Event::Finished});
        }
        if (failed)
            throw ListenerThrow();
    }

    // A stop whose exception waits until the walk is done.
    bool stopOne(int id) {
        try {
            call(id, Callback::Stop);
        } catch (const ListenerThrow&) {
            return true;
        }
        return false;
    }

    // Marks the entries and erases none, because walks further up the stack hold indices and sizes
    // of both lists.
    void detach(int id) {
        for (auto* list : {&entries, &inits})
            for (Entry& entry : *list)
                if (entry.id == id)
                    entry.live = false;
    }

    void remove(int id) {
        // A second deletion from within the listener's own stop does nothing; the outer frame
        // finishes the job.
        if (isClaimed(id))
            return;
        Claim claim(*this, id);
        Depth d(*this);
        // A waiting listener has no finished create, so it gets no stop, and neither does one
        // removed after rendering ended.
        if (rendering && !isWaiting(id)) {
            try {
                call(id, Callback::Stop);
            } catch (const ListenerThrow&) {
                // An exception does not spare the listener: it is taken out and deleted first, and
                // only then does the exception go on.
                detach(id);
                destroy(id);
                throw;
            }
        }
        detach(id);
        destroy(id);
    }

    void removeAll() {
        const bool wasRendering = rendering;
        Depth d(*this);
        Removal removal;
        removals.push_back(&removal);
        struct Pop {
            Model& m;
            ~Pop() { m.removals.pop_back(); }
        } pop{*this};
        bool failed = false;
        if (wasRendering) {
            for (const Entry& entry : entries)
                if (entry.live && !isWaiting(entry.id) && !isClaimed(entry.id))
                    removal.toStop.insert(entry.id);
            while (!removal.toStop.empty()) {
                const int id = choose(removal.toStop, Event::Call, int(Callback::Stop));
                // Struck out before its callback runs. That callback may start a nested removal,
                // and the listeners destroyed there vanish from this set too, which can end the
                // loop early.
                removal.toStop.erase(id);
                Claim claim(*this, id);
                failed |= stopOne(id);
            }
            // Cleared only after the stops, so an offer made by a stop callback is still accepted.
            // Its listener is live in the loop below and is deleted without create or stop.
            rendering = false;
        }
        for (auto* list : {&entries, &inits})
            for (Entry& entry : *list)
                if (entry.live && !isClaimed(entry.id)) {
                    if (list == &entries)
                        removal.toDelete.insert(entry.id);
                    entry.live = false;
                }
        while (!removal.toDelete.empty()) {
            const int id = choose(removal.toDelete, Event::Deleted, 0);
            removal.toDelete.erase(id);
            Claim claim(*this, id);
            destroy(id);
        }
        if (failed)
            throw ListenerThrow();
    }

    // An exception from a stop is dropped, as the cycle's destruction is expected to let none out.
    // With rendering off, removeAll() makes no stop calls and only deletes.
    void shutdown() {
        try {
            if (rendering)
                stop();
        } catch (const ListenerThrow&) {
        }
        rendering = false;
        removeAll();
    }

    const Sequence& sequence;
    const std::vector<Event>& real;
    std::size_t cursor = 0;

    std::vector<Entry> entries, inits;
    bool rendering = true;
    bool stopRequested = false;
    int depth = 0;
    std::vector<int> claimed;
    std::vector<Removal*> removals;
    std::set<int> alive, owned;
    int nextId = 0;
    std::map<std::pair<int, int>, int> counts;
    std::int64_t now = 1000, start = 1000;
    // -1 marks that no paint has happened yet; snapshot() then reports a delta of 0.
    double lastTime = -1.0, time = 0.0;
};

class CycleHost : public Host {
public:
    explicit CycleHost(ov::RenderCycle& cycle) : cycle(cycle) {}
    bool add(ov::OVRenderListener& listener) override { return cycle.addListener(listener); }
    void remove(ov::OVRenderListener& listener) override { cycle.removeListener(listener); }
    void removeAll() override { cycle.removeAllListeners(); }

private:
    ov::RenderCycle& cycle;
};

} // namespace

RunResult runOnCycle(const Sequence& sequence) {
    RunResult result;
    Recorder recorder(sequence);
    // Reset before the cycle is built, since the clock is global and an earlier run may have moved
    // it. Model starts from the same 1000.
    fakeNow = 1000;
    CycleArea area;
    auto cycle = std::make_unique<ov::RenderCycle>(
        area, [&recorder] { recorder.trace.push_back({Event::Finished}); }, &fakeClock);
    // A plain pointer, so a stop callback during the cycle's destruction can still call
    // stopRendering() through the area; the unique_ptr is already null by then.
    area.cycle = cycle.get();
    CycleHost host(*cycle);
    recorder.host = &host;

    bool destroyed = false;
    for (const Op& op : sequence.ops) {
        ++result.operations;
        recorder.trace.push_back({Event::OpBegin, -1, int(op.kind)});
        if ((destroyed = op.kind == OpKind::Destroy))
            break;
        try {
            switch (op.kind) {
            case OpKind::AddNew:
                recorder.offer(recorder.makeListener());
                break;
            case OpKind::AddExisting:
                if (recorder.resolve(op.arg) >= 0)
                    recorder.offer(recorder.resolve(op.arg));
                break;
            case OpKind::Delete:
            case OpKind::DeleteFresh: {
                const int target =
                    op.kind == OpKind::Delete ? recorder.resolve(op.arg) : recorder.makeListener();
                if (target >= 0) {
                    recorder.owned.erase(target);
                    cycle->removeListener(*recorder.alive.at(target));
                }
                break;
            }
            case OpKind::DeleteAll:
                cycle->removeAllListeners();
                break;
            case OpKind::Stop:
                cycle->stop();
                break;
            case OpKind::Resize:
                cycle->resize();
                break;
            case OpKind::Paint:
                fakeNow += op.arg;
                cycle->paint();
                break;
            default:
                break;
            }
        } catch (const ListenerThrow&) {
            recorder.trace.push_back({Event::Threw});
        }
        // Taken after a throwing operation as well, so the model also checks the state an
        // exception leaves behind.
        Event state{Event::Snapshot};
        state.listeners = cycle->listenerCount();
        state.waiting = ov::TestHook::waitingListeners(*cycle);
        state.rendering = cycle->isRendering();
        state.stopRequested = ov::TestHook::stopRequested(*cycle);
        state.inCallbacks = cycle->isInCallbacks();
        state.time = cycle->getTime();
        state.delta = cycle->getDeltaTime();
        recorder.trace.push_back(state);
    }
    // A sequence without a Destroy is ended with one, so the teardown is part of each trace.
    if (!destroyed) {
        recorder.trace.push_back({Event::OpBegin, -1, int(OpKind::Destroy)});
        ++result.operations;
    }
    // The cycle goes first, so that its own deletions precede the DriverDeleted events, as the
    // model expects.
    cycle.reset();
    recorder.deleteOwned();
    result.listenersUsed = recorder.nextId;

    result.fault = checkContract(recorder.trace);
    if (result.fault.empty())
        result.fault = Model(sequence, recorder.trace).run();
    return result;
}

// Needs a fails() that answers the same for the same sequence; the given one is taken to fail
// without being tried. Passes repeat until one removes nothing, so in the result no single
// operation or action can be dropped without losing the failure.
Sequence shrink(const Sequence& failing, const std::function<bool(const Sequence&)>& fails) {
    Sequence best = failing;
    for (bool progress = true; progress;) {
        progress = false;
        // Counts down, so an erased index leaves those still to be tried in place: with index 3 of
        // 5 dropped, 2, 1 and 0 still mean the same operations.
        for (std::size_t i = best.ops.size(); i-- > 0;) {
            Sequence trial = best;
            trial.ops.erase(trial.ops.begin() + std::ptrdiff_t(i));
            if (fails(trial)) {
                best = std::move(trial);
                progress = true;
            }
        }
        // Scripts are emptied but not erased, because a script's index is the id of its listener.
        for (std::size_t id = 0; id < best.scripts.size(); ++id)
            for (std::size_t i = best.scripts[id].size(); i-- > 0;) {
                Sequence trial = best;
                trial.scripts[id].erase(trial.scripts[id].begin() + std::ptrdiff_t(i));
                if (fails(trial)) {
                    best = std::move(trial);
                    progress = true;
                }
            }
    }
    return best;
}

} // namespace ovfuzz
