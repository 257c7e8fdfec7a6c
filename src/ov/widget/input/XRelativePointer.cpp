#include "ov/widget/input/XRelativePointer.h"

#include "ov/widget/input/RawMotionSwitch.h"

bool ov::noRawMotion = false;

#ifdef OV_X_RELATIVE_POINTER

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <mutex>

namespace ov {

namespace {

template <typename T> struct Freed {
    T* p;
    ~Freed() { std::free(p); }
};

double toDouble(const xcb_input_fp3232_t& value) {
    return double(value.integral) + double(value.frac) / 4294967296.0;
}

} // namespace

struct XRelativePointer::State {
    xcb_connection_t* connection = nullptr;
    std::uint8_t inputOpcode = 0;
    bool raw = false;
    std::mutex lock; // over the rest
    xcb_window_t window = XCB_NONE;
    QPoint spot;
    bool held = false;
    bool fresh = false; // the first take after a hold puts the pointer at its spot uncounted
    QPointF motion;

    ~State() {
        if (connection)
            xcb_disconnect(connection);
    }

    // Under the lock: the raw motion that came, counted while held. Errors
    // of the warps, which a gone window makes, come this way too and are
    // dropped.
    bool readEvents() {
        bool moved = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const Freed<xcb_generic_event_t> freed{event};
            if ((event->response_type & ~0x80) != XCB_GE_GENERIC)
                continue;
            const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
            if (generic->extension != inputOpcode || generic->event_type != XCB_INPUT_RAW_MOTION)
                continue;
            const auto* rawMotion = reinterpret_cast<xcb_input_raw_motion_event_t*>(event);
            if (!held)
                continue;
            // The values follow the mask's set bits in order; x and y are
            // the first two axes of a pointer.
            const std::uint32_t* mask = xcb_input_raw_button_press_valuator_mask(rawMotion);
            const xcb_input_fp3232_t* value = xcb_input_raw_button_press_axisvalues_raw(rawMotion);
            QPointF step;
            if (rawMotion->valuators_len > 0) {
                if (mask[0] & 1u)
                    step.rx() = toDouble(*value++);
                if (mask[0] & 2u)
                    step.ry() = toDouble(*value);
            }
            motion += step;
            moved = moved || !step.isNull();
        }
        return moved;
    }

    // Only while held: no motion wakes the GUI thread for a pointer let go.
    xcb_void_cookie_t selectRawMotion(bool on) {
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
               on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u};
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_void_cookie_t cookie =
            xcb_input_xi_select_events_checked(connection, screen->root, 1, &mask.head);
        xcb_flush(connection);
        return cookie;
    }

    void putBack() {
        xcb_warp_pointer(connection, XCB_NONE, window, 0, 0, 0, 0, std::int16_t(spot.x()),
                         std::int16_t(spot.y()));
        xcb_flush(connection);
    }
};

std::unique_ptr<XRelativePointer> XRelativePointer::open(bool raw) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    // The display the toolkit has opened, as it takes it from the environment.
    auto s = std::make_unique<State>();
    s->connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(s->connection))
        return nullptr;
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(s->connection, &xcb_input_id);
    if (raw && input && input->present) {
        s->inputOpcode = input->major_opcode;
        // From 2.1 on, raw motion reaches the root window's selection while
        // another client grabs the pointer, as the toolkit does while a
        // button is held.
        const Freed<xcb_input_xi_query_version_reply_t> version{xcb_input_xi_query_version_reply(
            s->connection, xcb_input_xi_query_version(s->connection, 2, 1), nullptr)};
        if (version.p && (version.p->major_version > 2 ||
                          (version.p->major_version == 2 && version.p->minor_version >= 1))) {
            const Freed<xcb_generic_error_t> failed{
                xcb_request_check(s->connection, s->selectRawMotion(true))};
            s->raw = !failed.p;
        }
    }
    return std::unique_ptr<XRelativePointer>(new XRelativePointer(std::move(s)));
}

XRelativePointer::XRelativePointer(std::unique_ptr<State> state) : s(std::move(state)) {}

XRelativePointer::~XRelativePointer() = default;

RelativeSource XRelativePointer::source() const {
    return s->raw ? RelativeSource::RawMotion : RelativeSource::Warp;
}

int XRelativePointer::socket() const {
    return xcb_get_file_descriptor(s->connection);
}

void XRelativePointer::hold(unsigned long window, QPoint spot) {
    const std::lock_guard<std::mutex> lock(s->lock);
    // What came before the hold is not the held pointer's.
    s->held = false;
    if (s->raw) {
        s->readEvents();
        xcb_discard_reply(s->connection, s->selectRawMotion(true).sequence);
    }
    s->motion = QPointF();
    s->window = xcb_window_t(window);
    s->spot = spot;
    s->held = true;
    s->fresh = true;
    if (s->raw)
        s->putBack();
}

void XRelativePointer::moveSpot(unsigned long window, QPoint spot) {
    const std::lock_guard<std::mutex> lock(s->lock);
    s->window = xcb_window_t(window);
    s->spot = spot;
}

void XRelativePointer::release() {
    const std::lock_guard<std::mutex> lock(s->lock);
    s->held = false;
    s->motion = QPointF();
    if (s->raw)
        xcb_discard_reply(s->connection, s->selectRawMotion(false).sequence);
}

QPointF XRelativePointer::take() {
    const std::lock_guard<std::mutex> lock(s->lock);
    if (s->raw) {
        if (s->readEvents() && s->held)
            s->putBack();
        const QPointF taken = s->motion;
        s->motion = QPointF();
        return taken;
    }
    s->readEvents();
    if (!s->held)
        return QPointF();
    const Freed<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(
        s->connection, xcb_query_pointer(s->connection, s->window), nullptr)};
    // Gone, or the pointer on another screen.
    if (!pointer.p || !pointer.p->same_screen)
        return QPointF();
    const QPoint at(pointer.p->win_x, pointer.p->win_y);
    const QPoint back = s->spot - at;
    const QPointF taken = s->fresh ? QPointF() : QPointF(at - s->spot);
    s->fresh = false;
    if (!back.isNull()) {
        // By the offset, not to the spot: a move the server takes before
        // this warp stays in the position for the next take.
        xcb_warp_pointer(s->connection, XCB_NONE, XCB_NONE, 0, 0, 0, 0, std::int16_t(back.x()),
                         std::int16_t(back.y()));
        xcb_flush(s->connection);
    }
    return taken;
}

void XRelativePointer::pump() {
    const std::lock_guard<std::mutex> lock(s->lock);
    if (s->readEvents() && s->held)
        s->putBack();
}

} // namespace ov

#else // no xcb and its input extension: no pointer of our own

namespace ov {

struct XRelativePointer::State {};

std::unique_ptr<XRelativePointer> XRelativePointer::open(bool) {
    return nullptr;
}
XRelativePointer::XRelativePointer(std::unique_ptr<State> state) : s(std::move(state)) {}
XRelativePointer::~XRelativePointer() = default;
RelativeSource XRelativePointer::source() const {
    return RelativeSource::None;
}
int XRelativePointer::socket() const {
    return -1;
}
void XRelativePointer::hold(unsigned long, QPoint) {}
void XRelativePointer::moveSpot(unsigned long, QPoint) {}
void XRelativePointer::release() {}
QPointF XRelativePointer::take() {
    return QPointF();
}
void XRelativePointer::pump() {}

} // namespace ov

#endif
