#include "ov/widget/core/RenderCycle.h"

#include "ov/engine/Logger.h"

#include <ov/render/OVRenderListener.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace ov {

// Marks a delivery of callbacks. A depth rather than a flag, so a nested
// operation cannot end the outer delivery early; it unwinds too when a
// listener throws.
class RenderCycle::Delivery {
public:
    explicit Delivery(RenderCycle& cycle) : cycle(cycle) { ++cycle.deliveries; }
    ~Delivery() {
        if (--cycle.deliveries != 0)
            return;
        // Half the entries blank at least, so that compacting costs no more
        // than the removals that made the blanks.
        if (cycle.blanks != 0 &&
            cycle.blanks * 2 >= cycle.listeners.size() + cycle.initListeners.size())
            cycle.compact();
        if (cycle.frameHeld) {
            cycle.frameHeld = false;
            if (cycle.drawHeld)
                cycle.drawHeld();
        }
    }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

private:
    RenderCycle& cycle;
};

// A listener that a removal is stopping or deleting: a nested removal of the
// same listener leaves it to the outer one, which deletes it once.
class RenderCycle::Claim {
public:
    Claim(RenderCycle& cycle, const OVRenderListener* listener) : cycle(cycle) {
        cycle.claimed.push_back(listener);
    }
    ~Claim() { cycle.claimed.pop_back(); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

private:
    RenderCycle& cycle;
};

// The sets of one removeAllListeners() under way; a listener deleted by a
// nested call leaves them, so the outer call never touches it again.
struct RenderCycle::Removal {
    boost::unordered_set<OVRenderListener*> toStop;
    boost::unordered_set<OVRenderListener*> toDelete;
    Removal* outer;
};

namespace {

void writeRecord(const char* markup, std::size_t value) {
    Logger::get() << LogMarkup(markup) << static_cast<int>(value);
}

// Takes the elements one at a time so that nested removals may erase others.
OVRenderListener* takeAny(boost::unordered_set<OVRenderListener*>& set) {
    auto first = set.begin();
    OVRenderListener* listener = *first;
    set.erase(first);
    return listener;
}

} // namespace

RenderCycle::RenderCycle(OVRenderArea& area, std::function<void()> finished, Clock clock,
                         Clock preciseClock)
    : area(&area), finished(std::move(finished)), clock(clock), preciseClock(preciseClock),
      startClock(clock()), startPrecise(preciseClock ? preciseClock() : 0) {}

void RenderCycle::shutdown() {
    if (shutDown)
        return;
    shutDown = true;
    // Destruction cannot report a listener's exception; every listener is
    // deleted regardless, and a stop that throws ends rendering all the same.
    // Inside callbacks a stop would only be noted; the removal then stops the
    // listeners itself.
    try {
        if (rendering && !isInCallbacks())
            stop();
    } catch (...) {
    }
    try {
        removeAllListeners();
    } catch (...) {
    }
}

std::size_t RenderCycle::listenerCount() const {
    std::size_t count = 0;
    for (const auto& entry : records)
        count += entry.second.serials.size();
    return count;
}

bool RenderCycle::findInitListener(const OVRenderListener* listener) const {
    const auto found = records.find(listener);
    return found != records.end() && found->second.waiting != 0;
}

bool RenderCycle::blank(std::vector<OVRenderListener*>& list, const std::vector<Serial>& serials,
                        Serial serial) {
    const auto at = std::lower_bound(serials.begin(), serials.end(), serial);
    if (at == serials.end() || *at != serial)
        return false;
    OVRenderListener*& entry = list[static_cast<std::size_t>(at - serials.begin())];
    if (!entry)
        return false;
    entry = nullptr;
    ++blanks;
    return true;
}

void RenderCycle::enter(OVRenderListener* listener, const Record& record) {
    for (const Serial serial : record.serials) {
        if (listenerSerials.empty() || listenerSerials.back() < serial) {
            listeners.push_back(listener);
            listenerSerials.push_back(serial);
            continue;
        }
        const auto at = std::lower_bound(listenerSerials.begin(), listenerSerials.end(), serial);
        const auto index = at - listenerSerials.begin();
        // Created again after it was registered again: its place was kept.
        if (at != listenerSerials.end() && *at == serial) {
            listeners[static_cast<std::size_t>(index)] = listener;
            --blanks;
            continue;
        }
        // Behind one that waited longer, such as one whose create threw.
        listenerSerials.insert(at, serial);
        listeners.insert(listeners.begin() + index, listener);
        ++entered;
    }
}

bool RenderCycle::isClaimed(const OVRenderListener* listener) const {
    return std::find(claimed.begin(), claimed.end(), listener) != claimed.end();
}

bool RenderCycle::addListener(OVRenderListener& listener) {
    if (!rendering)
        return false;
    Record& record = records[&listener];
    // Registered again after its create: it waits for the next one, and
    // leaves the walked list until then.
    if (record.waiting == 0)
        for (const Serial serial : record.serials)
            blank(listeners, listenerSerials, serial);
    const Serial serial = nextSerial++;
    record.serials.push_back(serial);
    ++record.waiting;
    initListeners.push_back(&listener);
    initSerials.push_back(serial);
    ++initCount;
    return true;
}

void RenderCycle::detach(const OVRenderListener* listener) {
    const auto found = records.find(listener);
    if (found != records.end()) {
        const Record& record = found->second;
        for (const Serial serial : record.serials) {
            if (record.waiting == 0)
                blank(listeners, listenerSerials, serial);
            else if (blank(initListeners, initSerials, serial))
                --initCount;
        }
        records.erase(found);
    }
    forget(listener);
}

void RenderCycle::forget(const OVRenderListener* listener) {
    for (Removal* removal = removals; removal; removal = removal->outer) {
        removal->toStop.erase(const_cast<OVRenderListener*>(listener));
        removal->toDelete.erase(const_cast<OVRenderListener*>(listener));
    }
}

void RenderCycle::stopCollecting(OVRenderListener& listener, std::exception_ptr& failure) {
    try {
        listener.stop(*area);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
}

template <class Call> void RenderCycle::forEachCreated(Call call) {
    std::size_t count = listeners.size();
    const Serial last = count ? listenerSerials[count - 1] : 0;
    const std::uint64_t seen = entered;
    for (std::size_t i = 0; i < count; ++i) {
        OVRenderListener* listener = listeners[i];
        if (!listener)
            continue;
        const Serial serial = listenerSerials[i];
        prepare();
        call(*listener);
        // A nested resize put entries in before this one: find the place
        // again, and the end of the entries present when the walk began.
        if (entered != seen) {
            const auto begin = listenerSerials.begin();
            i = static_cast<std::size_t>(std::lower_bound(begin, listenerSerials.end(), serial) -
                                         begin);
            count = static_cast<std::size_t>(std::upper_bound(begin, listenerSerials.end(), last) -
                                             begin);
        }
    }
}

namespace {

void compactList(std::vector<OVRenderListener*>& list, std::vector<std::uint64_t>& serials) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]) {
            list[kept] = list[i];
            serials[kept] = serials[i];
            ++kept;
        }
    list.resize(kept);
    serials.resize(kept);
}

} // namespace

void RenderCycle::compact() {
    compactList(listeners, listenerSerials);
    compactList(initListeners, initSerials);
    blanks = 0;
}

void RenderCycle::createWaiting(Serials* made) {
    const std::size_t toCreate = initListeners.size();
    for (std::size_t i = 0; i < toCreate; ++i) {
        OVRenderListener* listener = initListeners[i];
        if (!listener)
            continue;
        const Serial serial = initSerials[i];
        prepare();
        listener->create(*area);
        // Leaves the waiting list only once create returned: one that throws
        // is offered create again at the next resize, the others are not.
        if (initListeners[i] == listener) {
            initListeners[i] = nullptr;
            --initCount;
            ++blanks;
            Record& record = records.find(listener)->second;
            if (--record.waiting == 0)
                enter(listener, record);
            if (made)
                made->push_back(serial);
        }
    }
}

void RenderCycle::resize() {
    if (!rendering)
        return;
    Delivery delivery(*this);
    createWaiting(nullptr);
    // Those added during the walk above are still waiting, so skipped here.
    forEachCreated([this](OVRenderListener& listener) { listener.reshape(*area); });
    // A stop asked for here is left to the next paint.
}

void RenderCycle::startWaiting() {
    Delivery delivery(*this);
    Serials started;
    createWaiting(&started);
    // By serial, as a callback may remove listeners or enter others; the
    // listeners created before are not reshaped again.
    for (const Serial serial : started) {
        const auto at = std::lower_bound(listenerSerials.begin(), listenerSerials.end(), serial);
        if (at == listenerSerials.end() || *at != serial)
            continue;
        OVRenderListener* listener =
            listeners[static_cast<std::size_t>(at - listenerSerials.begin())];
        if (!listener)
            continue;
        prepare();
        listener->reshape(*area);
    }
}

bool RenderCycle::paint() {
    if (!rendering)
        return false;
    if (lastTime == -1.0) {
        startClock = clock();
        startPrecise = preciseClock ? preciseClock() : 0;
    }
    lastTime = time;
    // The two clocks differ by less than a millisecond: a switch between
    // them moves no frame back.
    time = std::max(clockSeconds(), time);
    if (stopRequested) {
        stopRequested = false;
        stop();
        return false;
    }
    if (initCount != 0 && createOnPaint)
        startWaiting();
    {
        Delivery delivery(*this);
        forEachCreated([this](OVRenderListener& listener) { listener.render(*area); });
    }
    if (stopRequested && !isInCallbacks()) {
        stopRequested = false;
        stop();
    }
    return true;
}

void RenderCycle::stop() {
    if (isInCallbacks()) {
        stopRequested = true;
        return;
    }
    // A listener that throws from stop does not keep the others from their
    // stop, nor rendering from ending: the first exception is passed on last.
    std::exception_ptr failure;
    {
        Delivery delivery(*this);
        forEachCreated(
            [this, &failure](OVRenderListener& listener) { stopCollecting(listener, failure); });
    }
    if (rendering) {
        rendering = false;
        // Last: a host may delete the widget from its slot.
        finished();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void RenderCycle::removeListener(OVRenderListener& listener) {
    if (isClaimed(&listener))
        return;
    Claim claim(*this, &listener);
    Delivery delivery(*this);
    // Taken out and deleted whatever its stop throws.
    std::exception_ptr failure;
    if (rendering && !isInitListener(&listener)) {
        prepare();
        stopCollecting(listener, failure);
    }
    detach(&listener);
    delete &listener;
    if (failure)
        std::rethrow_exception(failure);
}

void RenderCycle::removeAllListeners() {
    const bool wasRendering = rendering;
    Delivery delivery(*this);
    Removal removal{{}, {}, removals};
    removals = &removal;
    struct Unlink {
        RenderCycle& cycle;
        Removal& removal;
        ~Unlink() { cycle.removals = removal.outer; }
    } unlink{*this, removal};

    std::exception_ptr failure;
    if (wasRendering) {
        for (OVRenderListener* listener : listeners)
            if (listener && !isClaimed(listener))
                removal.toStop.insert(listener);
        while (!removal.toStop.empty()) {
            OVRenderListener* listener = takeAny(removal.toStop);
            Claim claim(*this, listener);
            prepare();
            // As in stop(): the removal is carried out in full before a
            // listener's exception is passed on.
            stopCollecting(*listener, failure);
        }
        rendering = false;
    }

    // Listeners claimed by an outer removal stay listed; that removal deletes them.
    for (auto* entries : {&listeners, &initListeners})
        for (OVRenderListener*& listener : *entries)
            if (listener && !isClaimed(listener)) {
                removal.toDelete.insert(listener);
                if (entries == &initListeners)
                    --initCount;
                records.erase(listener);
                listener = nullptr;
                ++blanks;
            }
    while (!removal.toDelete.empty()) {
        OVRenderListener* listener = takeAny(removal.toDelete);
        Claim claim(*this, listener);
        writeRecord("OVWidget::deleteRenderListeners/listener", 1);
        // An outer removal of all, whose stop started this one, must not
        // reach it again.
        forget(listener);
        delete listener;
    }

    writeRecord("OVWidget::deleteRenderListeners/listeners", listenerCount());
    writeRecord("OVWidget::deleteRenderListeners/initListeners", initCount);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ov
