// The pointer lock of mouse-look on Wayland: zwp_pointer_constraints_v1's
// lock_pointer with zwp_relative_pointer_manager_v1's relative motion, on a
// queue of our own that is dispatched when the widget asks, so that no event
// of ours runs inside the toolkit's dispatch and none of the toolkit's runs
// inside ours. The toolkit's connection, seat and surfaces are reached
// through its platform native interface (private headers). Not done here:
// confining the pointer, or locking on more than the first seat.

#include "ov/widget/input/WaylandPointerLock.h"

#include "ov/widget/surface/WindowSystem.h"

#ifdef OV_WAYLAND_POINTER_LOCK

#include "pointer-constraints-unstable-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

// The protocols' interface tables, with the C linkage their headers declare;
// the library hides them anyway, so their late visibility attribute is moot.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
#include "pointer-constraints-unstable-v1-protocol.c"
#include "relative-pointer-unstable-v1-protocol.c"
}
#pragma GCC diagnostic pop

namespace ov {

struct WaylandPointerLock::State {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    zwp_pointer_constraints_v1* constraints = nullptr;
    zwp_relative_pointer_manager_v1* relativeManager = nullptr;
    zwp_relative_pointer_v1* relative = nullptr;
    zwp_locked_pointer_v1* locked = nullptr;
    QPointer<QWindow> lockedWindow;
    wl_surface* lockedSurface = nullptr;
    bool active = false;
    QPointF motion;

    ~State() {
        if (locked)
            zwp_locked_pointer_v1_destroy(locked);
        if (relative)
            zwp_relative_pointer_v1_destroy(relative);
        if (pointer)
            wl_pointer_destroy(pointer);
        if (seat)
            wl_seat_destroy(seat);
        if (relativeManager)
            zwp_relative_pointer_manager_v1_destroy(relativeManager);
        if (constraints)
            zwp_pointer_constraints_v1_destroy(constraints);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_flush(display);
        if (queue)
            wl_event_queue_destroy(queue);
    }

    void dispatch() { wl_display_dispatch_queue_pending(display, queue); }
};

namespace {

wl_surface* surfaceOf(QWindow& window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window));
}

using State = WaylandPointerLock::State;

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* s = static_cast<State*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s->seat)
        s->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_pointer_constraints_v1_interface.name) == 0)
        s->constraints = static_cast<zwp_pointer_constraints_v1*>(
            wl_registry_bind(registry, name, &zwp_pointer_constraints_v1_interface, 1));
    else if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0)
        s->relativeManager = static_cast<zwp_relative_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_relative_pointer_manager_v1_interface, 1));
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {global, globalRemove};

// Our own pointer is only there to be locked and to carry relative motion;
// the toolkit's pointer delivers the ordinary events.
void pointerEnter(void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {}
void pointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void pointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void pointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void pointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}

// A version 1 pointer sends no more than these; the listener grows with the library.
wl_pointer_listener makePointerListener() {
    wl_pointer_listener listener{};
    listener.enter = pointerEnter;
    listener.leave = pointerLeave;
    listener.motion = pointerMotion;
    listener.button = pointerButton;
    listener.axis = pointerAxis;
    return listener;
}

const wl_pointer_listener pointerListener = makePointerListener();

void capabilities(void* data, wl_seat* seat, uint32_t caps) {
    auto* s = static_cast<State*>(data);
    // Asking a seat without a pointer for one is a protocol error.
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !s->pointer) {
        s->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(s->pointer, &pointerListener, s);
    }
}

const wl_seat_listener seatListener = {capabilities, nullptr};

void relativeMotion(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t dx,
                    wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
    auto* s = static_cast<State*>(data);
    if (s->active)
        s->motion += QPointF(wl_fixed_to_double(dx), wl_fixed_to_double(dy));
}

const zwp_relative_pointer_v1_listener relativeListener = {relativeMotion};

void locked(void* data, zwp_locked_pointer_v1*) {
    auto* s = static_cast<State*>(data);
    s->active = true;
    s->motion = QPointF();
}

void unlocked(void* data, zwp_locked_pointer_v1*) {
    // Persistent: the compositor may lock it again, say on the next click.
    static_cast<State*>(data)->active = false;
}

const zwp_locked_pointer_v1_listener lockedListener = {locked, unlocked};

void* nativeResource(const char* name) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? native->nativeResourceForIntegration(name) : nullptr;
}

} // namespace

std::unique_ptr<WaylandPointerLock> WaylandPointerLock::create() {
    if (!onWayland())
        return nullptr;
    auto* display = static_cast<wl_display*>(nativeResource("wl_display"));
    if (!display)
        return nullptr;
    auto s = std::make_unique<State>();
    s->display = display;
    s->queue = wl_display_create_queue(display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), s->queue);
    s->registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(s->registry, &registryListener, s.get());
    // The globals, then the seat's capabilities.
    wl_display_roundtrip_queue(display, s->queue);
    if (!s->seat || !s->constraints || !s->relativeManager)
        return nullptr;
    wl_seat_add_listener(s->seat, &seatListener, s.get());
    wl_display_roundtrip_queue(display, s->queue);
    if (!s->pointer)
        return nullptr;
    s->relative =
        zwp_relative_pointer_manager_v1_get_relative_pointer(s->relativeManager, s->pointer);
    zwp_relative_pointer_v1_add_listener(s->relative, &relativeListener, s.get());
    wl_display_flush(display);
    return std::unique_ptr<WaylandPointerLock>(new WaylandPointerLock(std::move(s)));
}

WaylandPointerLock::WaylandPointerLock(std::unique_ptr<State> state) : s(std::move(state)) {}

WaylandPointerLock::~WaylandPointerLock() = default;

void WaylandPointerLock::lock(QWindow& window) {
    wl_surface* surface = surfaceOf(window);
    if (!surface || (surface == s->lockedSurface && s->lockedWindow == &window))
        return;
    if (s->locked)
        zwp_locked_pointer_v1_destroy(s->locked);
    s->active = false;
    s->lockedWindow = &window;
    s->lockedSurface = surface;
    s->locked =
        zwp_pointer_constraints_v1_lock_pointer(s->constraints, surface, s->pointer, nullptr,
                                                ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_PERSISTENT);
    zwp_locked_pointer_v1_add_listener(s->locked, &lockedListener, s.get());
    wl_display_flush(s->display);
}

void WaylandPointerLock::unlock(QPointF hint) {
    s->dispatch();
    if (!s->locked)
        return;
    // A window that is gone, or has another surface now, keeps no hint.
    if (s->active && s->lockedWindow && surfaceOf(*s->lockedWindow) == s->lockedSurface) {
        // The hint is surface state: it takes effect with the next commit.
        zwp_locked_pointer_v1_set_cursor_position_hint(s->locked, wl_fixed_from_double(hint.x()),
                                                       wl_fixed_from_double(hint.y()));
        wl_surface_commit(s->lockedSurface);
    }
    zwp_locked_pointer_v1_destroy(s->locked);
    s->locked = nullptr;
    s->lockedWindow = nullptr;
    s->lockedSurface = nullptr;
    s->active = false;
    s->motion = QPointF();
    wl_display_flush(s->display);
}

bool WaylandPointerLock::isLocked() {
    s->dispatch();
    return s->active;
}

QPointF WaylandPointerLock::takeMotion() {
    const QPointF motion = s->motion;
    s->motion = QPointF();
    return motion;
}

void WaylandPointerLock::keepMotion(QPointF motion) {
    s->motion += motion;
}

} // namespace ov

#else // no Wayland client code: never a lock

namespace ov {

struct WaylandPointerLock::State {};

std::unique_ptr<WaylandPointerLock> WaylandPointerLock::create() {
    return nullptr;
}

WaylandPointerLock::WaylandPointerLock(std::unique_ptr<State> state) : s(std::move(state)) {}
WaylandPointerLock::~WaylandPointerLock() = default;
void WaylandPointerLock::lock(QWindow&) {}
void WaylandPointerLock::unlock(QPointF) {}
bool WaylandPointerLock::isLocked() {
    return false;
}
QPointF WaylandPointerLock::takeMotion() {
    return QPointF();
}
void WaylandPointerLock::keepMotion(QPointF) {}

} // namespace ov

#endif
