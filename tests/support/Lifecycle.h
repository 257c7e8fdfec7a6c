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

#include <ov/render/OVRenderArea.h>
#include <ov/render/OVRenderListener.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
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
        Fault     // a call to a deleted listener, a second deletion
    };
    Kind kind;
    int id = -1;  // listener
    int what = 0; // Callback for Call, OpKind for OpBegin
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
    virtual void add(ov::OVRenderListener& listener) = 0;
    virtual void remove(ov::OVRenderListener& listener) = 0;
    virtual void removeAll() = 0;
    virtual std::size_t listenerCount() const = 0;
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
    std::vector<Event> trace;
    std::map<int, ov::OVRenderListener*> alive; // constructed, not yet deleted
    std::set<int> owned;                        // refused or never offered: the test's
    int nextId = 0;
    bool driverDeleting = false;

    // Listener side.
    void call(int id, Callback what, ov::OVRenderArea& area);
    void constructed(int id, ov::OVRenderListener* listener);
    void destroyed(int id);

    // Host side.
    int makeListener();
    // Offers the listener; it stays the test's when refused.
    void offer(int id);
    // The listener of index `target` among the living ones, or -1.
    int resolve(int target) const;
    void deleteOwned();

    std::vector<void*> quarantine;
    int lastDestroyed = -1;

private:
    std::map<std::pair<int, int>, int> counts;
};

// Checks the listener contract over a trace; returns the first violation.
std::string checkContract(const std::vector<Event>& trace);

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
