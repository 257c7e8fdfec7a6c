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
// elsewhere); a turn that starts late moves no later deadline, and the
// periods it missed are skipped.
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

private:
    struct Group;

    FrameDriver();
    ~FrameDriver() override;

    Group& join(FrameClient& client, std::int64_t period, bool exact);
    void frameDone(std::int64_t period, bool exact);
    // Blanks the client's entry; the groups are tidied once no turn is under way.
    void remove(const FrameClient& client);
    void turn(Group& group);
    // Whether the turn waits for input that the loop has yet to deliver.
    bool waitForInput(Group& group);
    // Runs the exact groups whose deadline has come, and those that waited
    // for input, and sets the next wake-up.
    void exactTurns();
    void armDeadline();
    Group* find(std::int64_t period, bool exact) const;
    void dropEmptyGroups();

    std::vector<std::unique_ptr<Group>> groups;
    int turns = 0;       // turns under way: nothing is dropped or deleted during one
    bool untidy = false; // clients were blanked since the groups were last tidied
    int deadlineFd = -1;
    QSocketNotifier* deadlineNotifier = nullptr;
    QTimer deadlineTimer; // where there is no timerfd
};

} // namespace ov

#endif
