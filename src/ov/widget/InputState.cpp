#include "InputState.h"

#include "IntRange.h"
#include "KeyTable.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace ov {

namespace {

// The button that caused the event; back, forward and the other extra
// buttons count as the left one.
MouseButton buttonOf(const QMouseEvent& event) {
    switch (event.button()) {
    case Qt::RightButton:
        return MOUSE_RIGHT;
    case Qt::MiddleButton:
        return MOUSE_MIDDLE;
    default:
        return MOUSE_LEFT;
    }
}

QPointF positionOf(const QMouseEvent& event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event.position();
#else
    return event.localPos();
#endif
}

} // namespace

void InputState::keyPress(const QKeyEvent& event) {
    if (event.isAutoRepeat())
        return;
    keys.insert(engineKeyCode(event.key()));
}

void InputState::keyRelease(const QKeyEvent& event) {
    if (event.isAutoRepeat())
        return;
    keys.erase(engineKeyCode(event.key()));
}

void InputState::mousePress(const QMouseEvent& event, int surfaceHeight) {
    mouseKeys.insert(buttonOf(event));
    updatePosition(event, surfaceHeight);
}

void InputState::mouseRelease(const QMouseEvent& event, int surfaceHeight) {
    mouseKeys.erase(buttonOf(event));
    updatePosition(event, surfaceHeight);
}

void InputState::mouseMove(const QMouseEvent& event, int surfaceHeight) {
    updatePosition(event, surfaceHeight);
}

void InputState::updatePosition(const QMouseEvent& event, int surfaceHeight) {
    const QPointF position = positionOf(event);
    mouseX = roundToInt(position.x());
    mouseY = clampToInt(std::int64_t{surfaceHeight} - 1 - roundToInt(position.y()));
}

float InputState::wheelDegrees(const QWheelEvent& event) {
    // One value, as the toolkit's single delta of old gave it: the vertical
    // turn, or the horizontal one of a wheel that only tilts.
    const QPoint angle = event.angleDelta();
    const int eighths = angle.y() == 0 ? angle.x() : angle.y();
    return static_cast<float>(eighths) * 0.125f;
}

void InputState::focusLost() {
    if (!releaseOnFocusLoss)
        return;
    keys.clear();
    mouseKeys.clear();
}

} // namespace ov
