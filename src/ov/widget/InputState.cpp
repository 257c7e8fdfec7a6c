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

// The physical key of an event: its scan code, kept apart from the key codes
// that stand in for it where the platform gives none.
std::uint64_t physicalKey(const QKeyEvent& event) {
    const std::uint32_t scanCode = event.nativeScanCode();
    if (scanCode != 0)
        return std::uint64_t{1} << 32 | scanCode;
    return static_cast<std::uint32_t>(event.key());
}

QPointF positionOf(const QMouseEvent& event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event.position();
#else
    return event.localPos();
#endif
}

} // namespace

InputState::InputState() {
    // A handful of keys tapped within one frame; more only grows it once.
    waitingKeys.reserve(16);
}

void InputState::setSticky(bool on) {
    sticky = on;
    if (!on)
        letGoWaiting(true);
}

void InputState::frameEnded() {
    if (!waitingKeys.empty() || buttonsWait)
        letGoWaiting(false);
}

void InputState::framesEnded() {
    rendering = false;
    letGoWaiting(true);
}

bool InputState::releaseWaits(const Hold& hold) const {
    return sticky && rendering && hold.pressedAt == frames;
}

void InputState::press(Hold& hold) {
    hold.down = true;
    hold.releaseWaits = false;
    hold.pressedAt = frames;
}

void InputState::letGo(KeyHold& hold) {
    hold.down = false;
    hold.releaseWaits = false;
    --heldCodes[hold.code];
}

void InputState::letGoWaiting(bool all) {
    // A release that came during the current frame waits for the next one.
    std::size_t kept = 0;
    for (const std::uint64_t key : waitingKeys) {
        KeyHold& hold = keyHolds[key];
        if (!hold.releaseWaits)
            continue; // pressed again since, or listed twice
        if (!all && hold.releasedAt == frames)
            waitingKeys[kept++] = key;
        else
            letGo(hold);
    }
    waitingKeys.resize(kept);
    buttonsWait = false;
    for (Hold& button : buttons) {
        if (!button.releaseWaits)
            continue;
        if (!all && button.releasedAt == frames) {
            buttonsWait = true;
        } else {
            button.down = false;
            button.releaseWaits = false;
        }
    }
}

void InputState::keyPress(const QKeyEvent& event) {
    if (event.isAutoRepeat())
        return;
    const int code = engineKeyCode(event.key());
    KeyHold& hold = keyHolds[physicalKey(event)];
    // Down already: its release went elsewhere, and this press replaces it.
    if (hold.down)
        --heldCodes[hold.code];
    press(hold);
    hold.code = code;
    ++heldCodes[code];
}

void InputState::keyRelease(const QKeyEvent& event) {
    if (event.isAutoRepeat())
        return;
    const std::uint64_t key = physicalKey(event);
    const auto it = keyHolds.find(key);
    if (it == keyHolds.end() || !it->second.down || it->second.releaseWaits)
        return;
    KeyHold& hold = it->second;
    if (releaseWaits(hold)) {
        hold.releaseWaits = true;
        hold.releasedAt = frames;
        waitingKeys.push_back(key);
    } else {
        letGo(hold);
    }
}

void InputState::mousePress(const QMouseEvent& event, int surfaceHeight) {
    press(buttons[buttonOf(event)]);
    updatePosition(event, surfaceHeight);
}

void InputState::mouseRelease(const QMouseEvent& event, int surfaceHeight) {
    Hold& button = buttons[buttonOf(event)];
    if (button.down && !button.releaseWaits) {
        if (releaseWaits(button)) {
            button.releaseWaits = true;
            button.releasedAt = frames;
            buttonsWait = true;
        } else {
            button.down = false;
        }
    }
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
    for (auto& entry : keyHolds)
        entry.second.down = entry.second.releaseWaits = false;
    for (auto& entry : heldCodes)
        entry.second = 0;
    waitingKeys.clear();
    for (Hold& button : buttons)
        button.down = button.releaseWaits = false;
    buttonsWait = false;
}

} // namespace ov
