#include "ov/widget/input/InputState.h"

#include "ov/widget/core/InputEvents.h"
#include "ov/widget/core/IntRange.h"
#include "ov/widget/input/KeyTable.h"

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
    SameKey& same = sameKeys[hold.qtKey];
    if (--same.down == 0)
        same.guessed = false;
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

InputState::KeyHolds::iterator InputState::heldFor(const QKeyEvent& event, bool waiting) {
    const auto usable = [waiting](const KeyHold& hold) {
        return hold.down && (waiting || !hold.releaseWaits);
    };
    const auto exact = keyHolds.find(physicalKey(event));
    if (exact != keyHolds.end() && usable(exact->second))
        return exact;
    if (event.nativeScanCode() != 0) {
        // A press that came without a scan code is held by its key code.
        const auto byCode = keyHolds.find(static_cast<std::uint32_t>(event.key()));
        return byCode != keyHolds.end() && usable(byCode->second) ? byCode : keyHolds.end();
    }
    // Rare, and a handful of entries: a synthetic event for a key pressed for
    // real.
    for (auto it = keyHolds.begin(); it != keyHolds.end(); ++it)
        if (it->first >> 32 != 0 && it->second.qtKey == event.key() && usable(it->second))
            return it;
    return keyHolds.end();
}

InputState::KeyHolds::iterator InputState::releasedBy(const QKeyEvent& event) {
    const auto held = heldFor(event, false);
    if (held != keyHolds.end() || event.nativeScanCode() == 0)
        return held;
    const auto same = sameKeys.find(event.key());
    if (same == sameKeys.end() || !same->second.guessed)
        return keyHolds.end();
    // An event without a scan code took this key's hold for another one of
    // its code, which is then the one still down.
    for (auto it = keyHolds.begin(); it != keyHolds.end(); ++it)
        if (it->second.qtKey == event.key() && it->second.down && !it->second.releaseWaits)
            return it;
    return keyHolds.end();
}

// A pairing is a guess where one side lacks a scan code and another key of
// that code may be down.
void InputState::noteGuess(const QKeyEvent& event, KeyHolds::const_iterator paired) {
    SameKey& same = sameKeys[event.key()];
    const bool scanned = event.nativeScanCode() != 0;
    if ((!scanned && same.down > 0) ||
        (scanned && paired != keyHolds.end() && paired->first >> 32 == 0))
        same.guessed = true;
}

void InputState::keyPress(const QKeyEvent& event) {
    if (event.isAutoRepeat())
        return;
    // Down already: its release went elsewhere, and this press replaces it.
    const auto held = heldFor(event, true);
    noteGuess(event, held);
    if (held != keyHolds.end())
        letGo(held->second);
    const int code = engineKeyCode(event.key());
    KeyHold& hold = keyHolds[physicalKey(event)];
    press(hold);
    hold.code = code;
    hold.qtKey = event.key();
    ++heldCodes[code];
    ++sameKeys[hold.qtKey].down;
}

void InputState::keyRelease(const QKeyEvent& event) {
    if (event.isAutoRepeat())
        return;
    const auto it = releasedBy(event);
    noteGuess(event, it);
    if (it == keyHolds.end())
        return;
    KeyHold& hold = it->second;
    if (releaseWaits(hold)) {
        hold.releaseWaits = true;
        hold.releasedAt = frames;
        waitingKeys.push_back(it->first);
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
    for (auto& entry : sameKeys)
        entry.second = SameKey();
    waitingKeys.clear();
    for (Hold& button : buttons)
        button.down = button.releaseWaits = false;
    buttonsWait = false;
}

} // namespace ov
