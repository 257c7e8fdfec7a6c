#ifndef OV_WIDGET_INPUTEVENTS_H
#define OV_WIDGET_INPUTEVENTS_H

#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

namespace ov {

// A mouse event's position in its receiver and on the screen, and the device
// an event came from, by each toolkit's own names.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
inline QPointF positionOf(const QMouseEvent& event) {
    return event.position();
}
inline QPointF globalPositionOf(const QMouseEvent& event) {
    return event.globalPosition();
}
inline const QInputDevice* deviceOf(const QKeyEvent& event) {
    return event.device();
}
inline const QPointingDevice* deviceOf(const QPointerEvent& event) {
    return event.pointingDevice();
}
#else
inline QPointF positionOf(const QMouseEvent& event) {
    return event.localPos();
}
inline QPointF globalPositionOf(const QMouseEvent& event) {
    return event.screenPos();
}
#endif

// Calls `use` with a copy of `event` made from `arguments`, those of its
// type's constructor up to the device, and returns what `use` returns. The
// copy has the event's timestamp, and on Qt 6 its device, which Qt 5's events
// do not carry.
template <class Event, class Use, class... Arguments>
decltype(auto) withCopy(const Event& event, Use&& use, Arguments&&... arguments) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    Event copy(std::forward<Arguments>(arguments)..., deviceOf(event));
#else
    Event copy(std::forward<Arguments>(arguments)...);
#endif
    copy.setTimestamp(event.timestamp());
    return std::forward<Use>(use)(copy);
}

// Tab and Shift+Tab, which the toolkit takes for moves of the focus; the
// view keeps them as keys.
inline bool isTabKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
}

} // namespace ov

#endif
