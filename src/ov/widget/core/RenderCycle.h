#ifndef OV_WIDGET_RENDERCYCLE_H
#define OV_WIDGET_RENDERCYCLE_H

#include <boost/container/small_vector.hpp>
#include <boost/unordered_map.hpp>
#include <boost/unordered_set.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace ov {

class OVRenderArea;
class OVRenderListener;

// The listener lists and the frame cycle of one widget, apart from any GL
// surface: a surface calls resize() and paint() from its GL hooks.
//
// Listeners may add, remove or delete listeners from inside any callback.
// Walks run by index over the entries present when they began, and removal
// only blanks entries while any delivery is under way; the blanks are
// compacted when the outermost delivery ends. So a walk never calls a removed
// listener, and a listener added during a walk is first called by a later one.
//
// A listener's exception leaves through the call that delivered it. One from
// create is offered create again at the next resize; stop() and
// removeAllListeners() first finish their work (every listener stopped,
// rendering ended, the listeners deleted) and then pass the first exception on,
// so no listener that had its stop is ever rendered again.
//
// A listener waits for create while any of its entries does. The walked list
// holds only the entries of listeners that have had create, so a frame costs
// what the listeners it calls cost, however many wait; every entry carries a
// number in registration order, by which an entry is found and put back in
// order, and each listener's record says where its entries are and how many
// still wait.
class RenderCycle {
public:
    using Clock = std::int64_t (*)();

    // `clock` counts whole milliseconds, `preciseClock` (if any) nanoseconds
    // of the same source.
    RenderCycle(OVRenderArea& area, std::function<void()> finished, Clock clock,
                Clock preciseClock = nullptr);
    RenderCycle(const RenderCycle&) = delete;
    RenderCycle& operator=(const RenderCycle&) = delete;
    ~RenderCycle() { shutdown(); }

    // What the callbacks get from now on.
    void setArea(OVRenderArea& to) { area = &to; }

    // Stops (if running) and deletes every listener, whatever they throw.
    void shutdown();

    // False, and the listener stays the caller's, once rendering has ended.
    bool addListener(OVRenderListener& listener);
    void removeListener(OVRenderListener& listener);
    void removeAllListeners();

    void resize();
    // Whether the listeners' render walk ran.
    bool paint();
    void stop();

    // Called before each callback of an outermost delivery: a callback nested
    // in another one (a stop from a removal in render) finds the state its
    // caller left.
    void setBeforeCallback(std::function<void()> prepare) { beforeCallback = std::move(prepare); }
    // A frame asked for while callbacks are under way is held, and `draw` is
    // called once the outermost delivery has ended, so no frame nests in one.
    void setHeldFrame(std::function<void()> draw) { drawHeld = std::move(draw); }
    void holdFrame() { frameHeld = true; }

    // Whether paint() first gives the waiting listeners create and reshape,
    // rather than leaving them to the next resize.
    void setCreateOnPaint(bool create) { createOnPaint = create; }
    bool createsOnPaint() const { return createOnPaint; }

    double getTime() const { return time; }
    double getDeltaTime() const { return lastTime < 0.0 ? 0.0 : time - lastTime; }
    // Seconds on the frame clock now: from construction, then from the first
    // frame; in nanoseconds rather than whole milliseconds while precise.
    double clockSeconds() const {
        return precise ? static_cast<double>(preciseClock() - startPrecise) / 1e9
                       : static_cast<double>(clock() - startClock) / 1000.0;
    }
    // Without a precise clock, the setting is kept and changes nothing.
    void setPreciseClock(bool on) { precise = on && preciseClock; }

    bool isRendering() const { return rendering; }
    bool isInCallbacks() const { return deliveries > 0; }
    // Registered entries.
    std::size_t listenerCount() const;

private:
    // The tests' one look at state that no call shows until later.
    friend struct TestHook;

    class Delivery;
    class Claim;
    struct Removal;
    using Serial = std::uint64_t;
    struct Record {
        boost::container::small_vector<Serial, 1> serials; // of its entries, ascending
        std::size_t waiting = 0;                           // of them in initListeners
    };

    // Asked by removals; the walks need not ask, as the walked list holds
    // none that wait.
    bool isInitListener(const OVRenderListener* listener) const {
        return initCount != 0 && findInitListener(listener);
    }
    bool findInitListener(const OVRenderListener* listener) const;
    void prepare() {
        if (deliveries == 1 && beforeCallback)
            beforeCallback();
    }
    // Blanks the entry with this serial, if it is still there.
    bool blank(std::vector<OVRenderListener*>& list, const std::vector<Serial>& serials,
               Serial serial);
    // Puts every entry of a listener that has had create into the walked list.
    void enter(OVRenderListener* listener, const Record& record);
    bool isClaimed(const OVRenderListener* listener) const;
    // Blanks every entry of the listener and drops it from removals under way.
    void detach(const OVRenderListener* listener);
    // Drops the listener from every removal under way.
    void forget(const OVRenderListener* listener);
    // Calls `call` with every listener that has had create, in order, over the
    // entries present when the walk began.
    template <class Call> void forEachCreated(Call call);
    // Delivers stop, keeping the first exception of a walk for its end.
    void stopCollecting(OVRenderListener& listener, std::exception_ptr& failure);
    void compact();
    using Serials = boost::container::small_vector<Serial, 8>;
    // Gives create to the entries waiting when it starts; with `made`, notes
    // the serials of those that left the waiting list.
    void createWaiting(Serials* made);
    // Create, then reshape, for the waiting entries alone.
    void startWaiting();

    OVRenderArea* area;
    std::function<void()> finished;
    Clock clock;
    Clock preciseClock;
    bool precise = false;
    std::function<void()> beforeCallback;
    std::function<void()> drawHeld;

    bool rendering = true;
    bool stopRequested = false;
    bool createOnPaint = false;
    bool frameHeld = false;
    // Entries of the listeners that have had create, and those waiting for
    // it, in registration order, each beside its serial.
    std::vector<OVRenderListener*> listeners;
    std::vector<Serial> listenerSerials;
    std::vector<OVRenderListener*> initListeners;
    std::vector<Serial> initSerials;
    boost::unordered_map<const OVRenderListener*, Record> records;
    Serial nextSerial = 0;
    std::int64_t startClock;
    std::int64_t startPrecise;
    double lastTime = -1.0;
    double time = 0.0;

    // Bookkeeping for changes made from inside callbacks.
    std::size_t initCount = 0; // non-blank entries of initListeners
    int deliveries = 0;        // deliveries under way, nested included; inCallbacks while any
    std::size_t blanks = 0;    // blank entries in both lists, compacted once they are half
    std::uint64_t entered = 0; // entries put back into the middle of the walked list
    bool shutDown = false;
    std::vector<const OVRenderListener*> claimed; // being stopped or deleted by a removal
    Removal* removals = nullptr;                  // innermost removeAllListeners() under way
};

} // namespace ov

#endif
