#ifndef OV_WIDGET_FRAMEDRIVER_H
#define OV_WIDGET_FRAMEDRIVER_H

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace ov {

class FrameClient;

// The one frame loop of a thread: every widget of the thread that renders
// periodically is driven from here rather than by a timer of its own.
//
// Widgets at the same interval share one repeating timer of that interval,
// so one of them is paced exactly as by its own timer, and all of them are
// due at the same turn: those of one window are then composed in one pass.
// A turn paints at most a batch of them, round the group in turn, and the
// batch is sized from how long the last turns took, so that a window of
// many widgets leaves the event loop a turn every few tens of milliseconds
// and every widget gets its share of frames.
//
// Exactly paced widgets of one period share deadlines t0 + k * period on the
// monotonic clock instead, woken by one deadline timer of the thread (a
// timerfd with an absolute deadline on Linux, the toolkit's precise timer
// elsewhere); a turn that ends late moves no later deadline, and the
// deadlines that passed during it are dropped rather than caught up.
//
// Requested frames wait for their due time on the same deadline timer.
// Work that became due while a frame of the thread ran, or that wakes late,
// waits for a zero timer instead: the timers that came due before it run
// first, so the event loop turns between any two frames of the thread, and
// no repaint timer or socket of the driver starves the others.
class FrameDriver : public QObject {
public:
    // The driver of the calling thread, made at the first call.
    static FrameDriver& current();

    // Drives the client at this interval (0: at every turn of the loop),
    // from the group's next turn on; a client already driven changes group.
    void start(FrameClient& client, int intervalMilliseconds);
    // Drives the client with frames due at the deadlines of this period.
    void startExact(FrameClient& client, std::int64_t periodNanoseconds);
    // The client is driven no more; the driver goes when it drives nothing.
    void stop(FrameClient& client);
    // A client of this group has finished a frame: measures the turn.
    void frameDone(int intervalMilliseconds) { frameDone(intervalMilliseconds, false); }
    void frameDoneExact(std::int64_t periodNanoseconds) { frameDone(periodNanoseconds, true); }
    // A frame of the thread that no group drove has ended.
    void frameEnded();
    // The client's requested frame at `due` on the monotonic clock, or once
    // the loop has turned where that has passed: client.requestDue() then.
    // One at a time a client; a later call moves it.
    void request(FrameClient& client, std::int64_t due);
    // The client's group and request end: it goes.
    void release(FrameClient& client);

private:
    struct Group;
    struct Request {
        FrameClient* client; // blank once released, until no turn is under way
        std::int64_t due;    // -1: none waits
    };
    class UnderWay;

    FrameDriver();
    ~FrameDriver() override;

    Group& join(FrameClient& client, std::int64_t period, bool exact);
    void frameDone(std::int64_t period, bool exact);
    // Blanks the client's entry; the groups are tidied once no turn is under way.
    void remove(const FrameClient& client);
    void turn(Group& group);
    // Whether the turn waits for input that the loop has yet to deliver.
    bool waitForInput(Group& group);
    // Runs the exact groups and requests whose time has come, those that
    // waited for input and, from the gate, those that waited for it; then
    // sets the next wake-up.
    void wake(bool fromGate);
    // Whether work due at `due` waits for the gate, which it then starts:
    // its last turn overran, it came due during a frame of the thread, or
    // the wake-up is late.
    bool late(std::int64_t due, std::int64_t now, bool overran);
    void armDeadline();
    Group* find(std::int64_t period, bool exact) const;
    void dropEmptyGroups();

    std::vector<std::unique_ptr<Group>> groups;
    std::vector<Request> requests; // a client's entry stays until it is released
    std::int64_t lastFrameEnd = -1;
    QTimer gate;         // zero, once: late work runs after the timers already due
    int turns = 0;       // turns under way: nothing is dropped or deleted during one
    bool untidy = false; // clients were blanked since the groups were last tidied
    int deadlineFd = -1;
    QSocketNotifier* deadlineNotifier = nullptr;
    QTimer deadlineTimer; // where there is no timerfd
};

} // namespace ov

#endif
