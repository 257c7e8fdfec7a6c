#include "ov/widget/frame/FrameDriver.h"

#include "ov/widget/frame/FrameClient.h"
#include "ov/widget/core/MonotonicClock.h"
#include "ov/widget/input/QueuedInput.h"

#include <QSocketNotifier>

#include <algorithm>
#include <limits>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace ov {

namespace {

// A turn whose frames take longer than this paints fewer at the next one;
// the event loop's other work waits no longer than about that.
constexpr std::int64_t turnBudgetNs = 25'000'000;

// Turns of the loop that a turn waits at most for queued input to be
// delivered: the loop delivers it at the next, or the one after when it was
// read while that turn's sources were already chosen. A loop that leaves
// input out (a nested one that excludes it) holds the frames no longer.
constexpr int inputWaitsAtMost = 4;

// A wake-up this long after its due time comes late: the loop was held, and
// the timers due meanwhile have not run yet.
constexpr std::int64_t lateAfterNs = 1'000'000;

thread_local FrameDriver* threadDriver = nullptr;

} // namespace

struct FrameDriver::Group {
    std::int64_t period = 0; // whole milliseconds of the timer, or nanoseconds when exact
    bool exact = false;
    QTimer timer;                      // of a group that is not exact
    std::int64_t origin = 0;           // of an exact group's deadlines
    std::int64_t due = 0;              // its next deadline
    std::vector<FrameClient*> clients; // blank once stopped, until no turn is under way
    std::size_t live = 0;
    std::size_t next = 0;    // where the next turn begins, round the group
    std::size_t batch = 0;   // at most this many a turn; 0: all of them
    std::size_t painted = 0; // by the last turn
    std::int64_t turnStart = -1;
    std::int64_t lastDone = -1; // the end of the last turn's last frame so far
    int inputWaits = 0;         // turns of the loop waited for input so far
    bool waiting = false;       // for input: runs at the next wake-up
    bool gated = false;         // a timer's turn that waits for the gate
    bool overran = false;       // the last turn ran past the next tick: the next waits for the gate
};

// Turns under way: a client stopped meanwhile is only blanked, and the
// groups are tidied once the last has ended.
class FrameDriver::UnderWay {
public:
    explicit UnderWay(FrameDriver& driver) : driver(driver) { ++driver.turns; }
    UnderWay(const UnderWay&) = delete;
    UnderWay& operator=(const UnderWay&) = delete;
    ~UnderWay() {
        // Not here: the turn's timer is still delivering its timeout.
        if (--driver.turns == 0 && driver.untidy)
            QMetaObject::invokeMethod(
                &driver,
                [driver = &driver] {
                    if (driver->turns == 0)
                        driver->dropEmptyGroups();
                },
                Qt::QueuedConnection);
    }

private:
    FrameDriver& driver;
};

FrameDriver& FrameDriver::current() {
    if (!threadDriver)
        threadDriver = new FrameDriver;
    return *threadDriver;
}

FrameDriver::FrameDriver() {
#ifdef __linux__
    // The library's clock is CLOCK_MONOTONIC here, so its deadlines are the fd's.
    deadlineFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
#endif
    if (deadlineFd >= 0) {
        deadlineNotifier = new QSocketNotifier(deadlineFd, QSocketNotifier::Read, this);
        connect(deadlineNotifier, &QSocketNotifier::activated, this, [this] {
#ifdef __linux__
            std::uint64_t expirations = 0;
            if (read(deadlineFd, &expirations, sizeof expirations) < 0) {
                // Nothing to read: woken for a deadline that was moved.
            }
#endif
            wake(false);
        });
    } else {
        deadlineTimer.setTimerType(Qt::PreciseTimer);
        deadlineTimer.setSingleShot(true);
        connect(&deadlineTimer, &QTimer::timeout, this, [this] { wake(false); });
    }
    gate.setTimerType(Qt::PreciseTimer);
    gate.setSingleShot(true);
    gate.setInterval(0);
    connect(&gate, &QTimer::timeout, this, [this] { wake(true); });
}

FrameDriver::~FrameDriver() {
    if (threadDriver == this)
        threadDriver = nullptr;
    delete deadlineNotifier;
#ifdef __linux__
    if (deadlineFd >= 0)
        close(deadlineFd);
#endif
}

FrameDriver::Group* FrameDriver::find(std::int64_t period, bool exact) const {
    for (const auto& group : groups)
        if (group->period == period && group->exact == exact)
            return group.get();
    return nullptr;
}

FrameDriver::Group& FrameDriver::join(FrameClient& client, std::int64_t period, bool exact) {
    remove(client);
    Group* group = find(period, exact);
    if (!group) {
        groups.push_back(std::make_unique<Group>());
        group = groups.back().get();
        group->period = period;
        group->exact = exact;
        // Coarse timers over 20 ms fire up to 5% early (33 ms gave 32.0).
        group->timer.setTimerType(Qt::PreciseTimer);
        // A group waiting for input runs at the deadline timer's wake-up.
        connect(&group->timer, &QTimer::timeout, this, [this, group] {
            if (group->waiting || group->gated)
                return;
            // At 0 ms the timer fires at every pass of the loop's timers anyway.
            const std::int64_t due = group->turnStart + group->period * 1'000'000;
            const bool overran = group->lastDone >= due;
            if (group->period > 0 && group->turnStart >= 0 &&
                late(due, monotonicNanoseconds(), overran))
                group->gated = true;
            else
                turn(*group);
        });
    }
    group->clients.push_back(&client);
    return *group;
}

void FrameDriver::start(FrameClient& client, int intervalMilliseconds) {
    Group& group = join(client, intervalMilliseconds, false);
    if (group.live++ == 0)
        group.timer.start(intervalMilliseconds);
}

void FrameDriver::startExact(FrameClient& client, std::int64_t periodNanoseconds) {
    Group& group = join(client, periodNanoseconds, true);
    if (group.live++ == 0) {
        group.origin = monotonicNanoseconds();
        group.due = group.origin + periodNanoseconds;
        armDeadline();
    }
}

void FrameDriver::stop(FrameClient& client) {
    remove(client);
    if (turns == 0)
        dropEmptyGroups();
}

void FrameDriver::remove(const FrameClient& client) {
    for (const auto& group : groups)
        for (FrameClient*& entry : group->clients)
            if (entry == &client) {
                entry = nullptr;
                untidy = true;
                if (--group->live == 0) {
                    group->timer.stop();
                    group->waiting = false;
                    group->gated = false;
                    group->inputWaits = 0;
                }
            }
}

void FrameDriver::frameDone(std::int64_t period, bool exact) {
    frameEnded();
    if (Group* group = find(period, exact))
        group->lastDone = lastFrameEnd;
}

void FrameDriver::frameEnded() {
    lastFrameEnd = monotonicNanoseconds();
}

void FrameDriver::request(FrameClient& client, std::int64_t due) {
    auto entry = std::find_if(requests.begin(), requests.end(),
                              [&](const Request& r) { return r.client == &client; });
    if (entry == requests.end())
        requests.push_back({&client, due});
    else
        entry->due = due;
    armDeadline();
}

void FrameDriver::release(FrameClient& client) {
    remove(client);
    for (Request& r : requests)
        if (r.client == &client) {
            r.client = nullptr;
            untidy = true;
        }
    if (turns == 0)
        dropEmptyGroups();
}

void FrameDriver::dropEmptyGroups() {
    untidy = false;
    for (const auto& group : groups) {
        auto& clients = group->clients;
        const auto before = std::count(
            clients.begin(), clients.begin() + std::min(group->next, clients.size()), nullptr);
        clients.erase(std::remove(clients.begin(), clients.end(), nullptr), clients.end());
        group->next = clients.empty() ? 0 : (group->next - std::size_t(before)) % clients.size();
    }
    groups.erase(
        std::remove_if(groups.begin(), groups.end(), [](const auto& g) { return g->live == 0; }),
        groups.end());
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [](const Request& r) { return !r.client; }),
                   requests.end());
    // Nothing left to drive: a thread whose widgets are gone keeps nothing.
    if (groups.empty() && requests.empty())
        delete this;
}

bool FrameDriver::late(std::int64_t due, std::int64_t now, bool overran) {
    if (!overran && due > lastFrameEnd && now - due <= lateAfterNs)
        return false;
    if (!gate.isActive())
        gate.start();
    return true;
}

void FrameDriver::wake(bool fromGate) {
    // Set again even when a frame throws, or the exact groups would stop.
    struct Rearm {
        FrameDriver& driver;
        ~Rearm() { driver.armDeadline(); }
    } rearm{*this};
    const std::int64_t start = monotonicNanoseconds();
    // By index: a frame may start another group.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        Group& group = *groups[i];
        if (group.live == 0)
            continue;
        const bool due = group.exact && group.due <= start;
        if (!due && !group.waiting && !(group.gated && fromGate))
            continue;
        if (due && !group.waiting && !fromGate && late(group.due, start, group.overran))
            continue;
        group.gated = false;
        turn(group);
        // The next deadline after the turn's end: one that passed during a
        // late turn is dropped, and the next turn waits for the gate.
        if (group.exact && !group.waiting) {
            const auto after = [&](std::int64_t t) {
                return group.origin + ((t - group.origin) / group.period + 1) * group.period;
            };
            const std::int64_t next = after(monotonicNanoseconds());
            group.overran = next > after(start);
            group.due = next;
        }
    }
    // By index: a frame may ask for another.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Request r = requests[i];
        if (!r.client || r.due < 0 || r.due > start || (!fromGate && late(r.due, start, false)))
            continue;
        requests[i].due = -1;
        const UnderWay underWay(*this);
        r.client->requestDue();
    }
}

// Input that the window system has sent before the turn, but that the loop
// would deliver only after it, as it reads the connection after the timers,
// would reach the next turn's frames only. The turn waits for it instead, for
// a turn of the loop, woken by the deadline timer at once.
bool FrameDriver::waitForInput(Group& group) {
    group.waiting = group.inputWaits < inputWaitsAtMost && inputQueued();
    if (!group.waiting) {
        group.inputWaits = 0;
        return false;
    }
    ++group.inputWaits;
    armDeadline();
    return true;
}

void FrameDriver::armDeadline() {
    std::int64_t due = std::numeric_limits<std::int64_t>::max();
    for (const auto& group : groups)
        if (group->live != 0 && group->waiting)
            due = 0;
        else if (group->exact && group->live != 0)
            due = std::min(due, group->due);
    for (const Request& r : requests)
        if (r.client && r.due >= 0)
            due = std::min(due, r.due);
    // The gate's wake-up sets the next one: a deadline that has passed would
    // wake the loop at once, ahead of the timers that the gate waits for.
    const bool none = due == std::numeric_limits<std::int64_t>::max() || gate.isActive();
#ifdef __linux__
    if (deadlineFd >= 0) {
        itimerspec setting{};
        if (!none) {
            // Zero would disarm it: a deadline already past is a nanosecond.
            due = std::max<std::int64_t>(due, 1);
            setting.it_value.tv_sec = due / 1'000'000'000;
            setting.it_value.tv_nsec = due % 1'000'000'000;
        }
        timerfd_settime(deadlineFd, TFD_TIMER_ABSTIME, &setting, nullptr);
        return;
    }
#endif
    if (none) {
        deadlineTimer.stop();
        return;
    }
    // Whole milliseconds, rounded up, so that the deadline has come when it fires.
    const std::int64_t wait = std::max<std::int64_t>(0, due - monotonicNanoseconds());
    deadlineTimer.start(
        int(std::min<std::int64_t>((wait + 999'999) / 1'000'000, std::numeric_limits<int>::max())));
}

void FrameDriver::turn(Group& group) {
    if (waitForInput(group))
        return;
    const std::int64_t start = monotonicNanoseconds();
    // Sized from the last turn, from its start to the end of its last frame;
    // the toolkit composes the windows of widget surfaces after the turn.
    if (group.lastDone >= group.turnStart && group.turnStart >= 0 && group.painted > 0) {
        const std::int64_t took = group.lastDone - group.turnStart;
        // Where the rest of the loop's turn takes longer, as the toolkit's
        // composition of a window of many widget surfaces does whatever
        // share of them was painted, frames may take as long.
        const std::int64_t budget = std::max(turnBudgetNs, start - group.turnStart - took);
        if (took > budget)
            group.batch = std::max<std::size_t>(
                1, std::size_t(double(group.painted) * double(budget) / double(took)));
        else if (took < budget / 2 && group.batch != 0)
            group.batch = group.painted + std::max<std::size_t>(1, group.painted / 4);
    }
    if (group.batch >= group.live)
        group.batch = 0;
    group.turnStart = start;
    group.lastDone = -1;
    group.painted = 0;

    const UnderWay underWay(*this);
    // Those started by a frame of this turn wait for the next one.
    const std::size_t count = group.clients.size();
    const std::size_t quota = group.batch == 0 ? count : group.batch;
    if (group.next >= count)
        group.next = 0;
    for (std::size_t visited = 0; visited < count && group.painted < quota; ++visited) {
        const std::size_t i = group.next;
        group.next = (i + 1) % count;
        if (FrameClient* client = group.clients[i]) {
            ++group.painted;
            client->frameDue();
        }
    }
}

} // namespace ov
