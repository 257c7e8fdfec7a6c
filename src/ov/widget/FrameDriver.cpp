#include "FrameDriver.h"

#include "FrameClient.h"

#include <algorithm>

namespace ov {

namespace {

// A turn whose frames take longer than this paints fewer at the next one;
// the event loop's other work waits no longer than about that.
constexpr std::int64_t turnBudgetNs = 25'000'000;

thread_local FrameDriver* threadDriver = nullptr;

} // namespace

struct FrameDriver::Group {
    int interval = 0;
    QTimer timer;
    std::vector<FrameClient*> clients; // blank once stopped, until no turn is under way
    std::size_t live = 0;
    std::size_t next = 0;    // where the next turn begins, round the group
    std::size_t batch = 0;   // at most this many a turn; 0: all of them
    std::size_t painted = 0; // by the last turn
    std::int64_t turnStart = -1;
    std::int64_t lastDone = -1; // the end of the last turn's last frame so far
};

FrameDriver& FrameDriver::current() {
    if (!threadDriver)
        threadDriver = new FrameDriver;
    return *threadDriver;
}

FrameDriver::FrameDriver() {
    clock.start();
}

FrameDriver::~FrameDriver() {
    if (threadDriver == this)
        threadDriver = nullptr;
}

FrameDriver::Group* FrameDriver::find(int intervalMilliseconds) const {
    for (const auto& group : groups)
        if (group->interval == intervalMilliseconds)
            return group.get();
    return nullptr;
}

void FrameDriver::start(FrameClient& client, int intervalMilliseconds) {
    remove(client);
    Group* group = find(intervalMilliseconds);
    if (!group) {
        groups.push_back(std::make_unique<Group>());
        group = groups.back().get();
        group->interval = intervalMilliseconds;
        // Coarse timers over 20 ms fire up to 5% early (33 ms gave 32.0).
        group->timer.setTimerType(Qt::PreciseTimer);
        connect(&group->timer, &QTimer::timeout, this, [this, group] { turn(*group); });
    }
    group->clients.push_back(&client);
    if (group->live++ == 0)
        group->timer.start(intervalMilliseconds);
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
                if (--group->live == 0)
                    group->timer.stop();
            }
}

void FrameDriver::frameDone(int intervalMilliseconds) {
    if (Group* group = find(intervalMilliseconds))
        group->lastDone = clock.nsecsElapsed();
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
    // Nothing left to drive: a thread whose widgets are gone keeps nothing.
    if (groups.empty())
        delete this;
}

void FrameDriver::turn(Group& group) {
    const std::int64_t now = clock.nsecsElapsed();
    // Sized from the last turn, from its start to the end of its last frame:
    // the widget surfaces of a window paint after the turn, in the toolkit's
    // composition of the window.
    if (group.lastDone >= group.turnStart && group.turnStart >= 0 && group.painted > 0) {
        const std::int64_t took = group.lastDone - group.turnStart;
        // Where the rest of the loop's turn takes longer, as the toolkit's
        // composition of a window of many widget surfaces does whatever
        // share of them was painted, frames may take as long.
        const std::int64_t budget = std::max(turnBudgetNs, now - group.turnStart - took);
        if (took > budget)
            group.batch = std::max<std::size_t>(
                1, std::size_t(double(group.painted) * double(budget) / double(took)));
        else if (took < budget / 2 && group.batch != 0)
            group.batch = group.painted + std::max<std::size_t>(1, group.painted / 4);
    }
    if (group.batch >= group.live)
        group.batch = 0;
    group.turnStart = now;
    group.lastDone = -1;
    group.painted = 0;

    struct Turn {
        FrameDriver& driver;
        explicit Turn(FrameDriver& driver) : driver(driver) { ++driver.turns; }
        ~Turn() {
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
    } underWay(*this);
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
