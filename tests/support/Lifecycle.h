#ifndef OV_TESTS_LIFECYCLE_H
#define OV_TESTS_LIFECYCLE_H

// Randomised lifecycle sequences: operations of a host and of listeners from
// inside their callbacks, a recorder that outlives every listener, a checker
// of the listener contract over what was recorded, and an executable model of
// the frame cycle that predicts every call exactly.
//
// Listeners of these runs never free their storage: deletion leaves a
// tombstone in it that reports any later call or second deletion as a fault,
// so a fault shows the same way with and without a sanitizer.
//
// On a widget with the render thread the callbacks run there while the host
// goes on: the recorder is locked, and a host's operation runs without the
// lock, as it waits for the frame under way, whose callbacks take it.

#include <ov/render/OVRenderArea.h>
#include <ov/render/OVRenderListener.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ovfuzz {

enum class Callback { Create, Reshape, Render, Stop };

// What a listener does from inside one of its callbacks.
enum class ActionKind {
    Stop,
    AddNew,
    AddExisting,
    Delete,
    DeleteSelf,
    DeleteFresh,
    DeleteAll,
    Throw
};

struct Action {
    Callback on;
    int nth; // on the nth call of that callback
    ActionKind kind;
    int target; // index into the living listeners, by id
};

enum class OpKind {
    AddNew,
    AddExisting,
    Delete,
    DeleteFresh,
    DeleteAll,
    Stop,
    Resize,
    Paint,
    Show,
    Hide,
    RenderPeriodically,
    StopRenderPeriodically,
    Destroy
};

struct Op {
    OpKind kind;
    int arg; // target index, milliseconds or pixels
};

struct Sequence {
    std::uint64_t seed = 0;
    std::vector<Op> ops;
    std::vector<std::vector<Action>> scripts; // by listener id

    std::size_t size() const;
    std::string describe(int listenersUsed) const;
};

struct GenerateOptions {
    bool widget = false; // show/hide and the repaint timer
    bool throws = true;  // listeners may throw
    int maxOps = 40;
};

Sequence generate(std::uint64_t seed, const GenerateOptions& options);

// One recorded happening, in order.
struct Event {
    enum Kind {
        Call,          // a callback of a living listener
        Deleted,       // by the widget
        DriverDeleted, // a refused listener, by the test at the end
        Accepted,
        Refused,
        Finished,
        OpBegin,  // a host operation (in what), or a removal of all asked by a listener
        Threw,    // the host operation ended with a listener's exception
        Snapshot, // the cycle's state after a host operation
        Fault,    // a call to a deleted listener, a second deletion
        OpEnd     // a host operation returned (in what)
    };
    Kind kind;
    int id = -1;  // listener; for OpBegin, the listener that asked, -1 for the host
    int what = 0; // Callback for Call, OpKind for OpBegin and OpEnd
    // Snapshot
    std::size_t listeners = 0, waiting = 0;
    bool rendering = false, stopRequested = false, inCallbacks = false;
    double time = 0.0, delta = 0.0;

    bool operator==(const Event& other) const;
    std::string text() const;
};

struct ListenerThrow {};

// What a listener's action reaches: the widget or the bare frame cycle.
class Host {
public:
    virtual ~Host() = default;
    // False when refused.
    virtual bool add(ov::OVRenderListener& listener) = 0;
    virtual void remove(ov::OVRenderListener& listener) = 0;
    virtual void removeAll() = 0;
};

// Outlives the listeners of one run; they reach it through current().
class Recorder {
public:
    static Recorder*& current();

    explicit Recorder(const Sequence& sequence);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    Host* host = nullptr;
    const Sequence& sequence;
    // Set before the widget is made: the callbacks run on the render thread.
    bool threaded = false;
    // Everything below is under it.
    std::recursive_mutex mutex;
    std::vector<Event> trace;
    std::map<int, ov::OVRenderListener*> alive; // constructed, not yet deleted
    std::set<int> owned;                        // refused or never offered: the test's
    int nextId = 0;
    bool driverDeleting = false;

    void record(const Event& event);

    // Listener side.
    void call(int id, Callback what, ov::OVRenderArea& area);
    void constructed(int id, ov::OVRenderListener* listener);
    void destroyed(int id);

    // Host side, and listeners' actions.
    int makeListener();
    // Offers the listener; it stays the test's when refused.
    void offer(int id);
    // The listener of index `target` among the living ones, or -1.
    int resolve(int target) const;
    void deleteOwned();

    // The host's operations on a listener of a threaded run: a new one
    // (target < 0) or the living one of that index, picked and pinned under
    // the lock, so that no listener of the frames meanwhile deletes it under
    // the host. Without the thread they are offer() and a removal.
    void hostOffer(int target);
    // False when the listener outlived the call, which returns only once it
    // has been deleted.
    bool hostRemove(int target);
    // A living listener that the widget still holds, or -1.
    int held();

    std::vector<void*> quarantine;
    int lastDestroyed = -1;

private:
    bool hostCall() const { return threaded && std::this_thread::get_id() == hostThread; }
    int pick(int target);
    // Called with the lock held; lets go of it while the host's call runs.
    void offerHeld(std::unique_lock<std::recursive_mutex>& hold, int id);
    void removeHeld(std::unique_lock<std::recursive_mutex>& hold, int id);

    std::map<std::pair<int, int>, int> counts;
    const std::thread::id hostThread = std::this_thread::get_id();
    int pinned = -1;             // by the host's operation under way
    bool pinnedAccepted = false; // its offer was seen taken, by a callback of it
};

// Checks the listener contract over a trace; returns the first violation.
// With `effectAtReturn`, as on the render thread, a host's removal of all or
// destruction takes effect between two frames: the frame under way may still
// call listeners after the operation began, none after it returned.
std::string checkContract(const std::vector<Event>& trace, bool effectAtReturn = false);

// Runs the sequence on a bare ov::RenderCycle with a fake clock, checks the
// contract and the model. Returns the fault, empty when there is none.
struct RunResult {
    std::string fault;
    std::size_t operations = 0;
    int listenersUsed = 0;
};
RunResult runOnCycle(const Sequence& sequence);

// Deletes operations and actions while the sequence still fails.
Sequence shrink(const Sequence& failing, const std::function<bool(const Sequence&)>& fails);

} // namespace ovfuzz

#endif
