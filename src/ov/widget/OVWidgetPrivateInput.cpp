#include "ov/widget/OVWidgetPrivate.h"

#include "ov/widget/core/InputEvents.h"

#include <ov/widget/OVWidget.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QWheelEvent>

#include <mutex>

namespace ov {

void OVWidgetPrivate::inputKeyPress(const QKeyEvent& event) {
    passOnKey(event);
}

void OVWidgetPrivate::inputKeyRelease(const QKeyEvent& event) {
    passOnKey(event);
}

void OVWidgetPrivate::passOnKey(const QKeyEvent& event) {
    withCopy(
        event, [this](QKeyEvent& copy) { passOn(copy); }, event.type(), event.key(),
        event.modifiers(), event.nativeScanCode(), event.nativeVirtualKey(),
        event.nativeModifiers(), event.text(), event.isAutoRepeat(), quint16(event.count()));
}

void OVWidgetPrivate::inputMousePress(const QMouseEvent& event) {
    inputClicked();
    passOnMouse(event);
}

// A click makes the surface the keyboard's target whatever its focus policy,
// and whatever its filters make of the click, as the toolkit's focus on a
// click comes before them. A slot of the focus change may delete the owner.
void OVWidgetPrivate::inputClicked() {
    if (orphaned)
        return;
    QScopedValueRollback<int> call(surfaceCalls, surfaceCalls + 1);
    // The relative mode takes back the pointer that a focus loss let go.
    if (relativeOn && !relativeHeld)
        holdPointer();
    surface->takeKeyboardFocus();
}

void OVWidgetPrivate::inputMouseDoubleClick(const QMouseEvent& event) {
    inputMousePress(event);
}

void OVWidgetPrivate::inputMouseRelease(const QMouseEvent& event) {
    passOnMouse(event);
}

void OVWidgetPrivate::inputMouseMove(const QMouseEvent& event) {
    passOnMouse(event);
}

void OVWidgetPrivate::passOnMouse(const QMouseEvent& event) {
    if (orphaned)
        return;
    // The surface fills the owner, and the native window its container.
    const QPointF local = positionOf(event) + QPointF(surface->widget()->pos());
    const QPointF scene = local + QPointF(owner.mapTo(owner.window(), QPoint()));
    withCopy(
        event, [this](QMouseEvent& copy) { passOn(copy); }, event.type(), local, scene,
        globalPositionOf(event), event.button(), event.buttons(), event.modifiers(),
        event.source());
}

void OVWidgetPrivate::inputWheel(const QWheelEvent& event) {
    if (orphaned)
        return;
    QScopedValueRollback<int> call(surfaceCalls, surfaceCalls + 1);
    // The toolkit passes no wheel event that it did not make itself on to
    // the parents: the copy goes up the way its own would.
    QPointF local = event.position() + QPointF(surface->widget()->pos());
    for (QPointer<QWidget> to = &owner; to;) {
        const auto send = [&](QWheelEvent& copy) {
            copy.setAccepted(true); // as the toolkit delivers it
            inputRecorded = false;
            return QCoreApplication::sendEvent(to, &copy) && copy.isAccepted();
        };
        const bool taken = withCopy(event, send, local, event.globalPosition(), event.pixelDelta(),
                                    event.angleDelta(), event.buttons(), event.modifiers(),
                                    event.phase(), event.inverted(), event.source());
        if (taken || orphaned || !to || to->isWindow() ||
            to->testAttribute(Qt::WA_NoMousePropagation))
            return;
        // Consumed by a filter of the owner, which Qt 5 leaves ignored.
        if (to == &owner && owner.isEnabled() && !inputRecorded)
            return;
        local += QPointF(to->pos());
        to = to->parentWidget();
    }
}

void OVWidgetPrivate::passOn(QEvent& event) {
    if (orphaned)
        return;
    // A filter or a handler of the owner may delete it.
    QScopedValueRollback<int> call(surfaceCalls, surfaceCalls + 1);
    event.setAccepted(true);
    QCoreApplication::sendEvent(&owner, &event);
}

bool OVWidgetPrivate::isInput(const QEvent& event) {
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

void OVWidgetPrivate::recordInput(QEvent& event) {
    inputRecorded = true;
    const int height = surface->pixelSize().height();
    std::unique_lock<std::mutex> lock(inputLock);
    switch (event.type()) {
    case QEvent::KeyPress:
        input.keyPress(static_cast<QKeyEvent&>(event));
        break;
    case QEvent::KeyRelease:
        input.keyRelease(static_cast<QKeyEvent&>(event));
        break;
    // The double click is the second press.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        input.mousePress(static_cast<QMouseEvent&>(event), height);
        break;
    case QEvent::MouseButtonRelease:
        input.mouseRelease(static_cast<QMouseEvent&>(event), height);
        break;
    case QEvent::MouseMove:
        input.mouseMove(static_cast<QMouseEvent&>(event), height);
        // The held pointer's spot follows the view's resizes.
        if (relativeHeld && xPointer)
            placeHold(false);
        break;
    case QEvent::Wheel:
        lock.unlock();
        Q_EMIT owner.wheelRotates(InputState::wheelDegrees(static_cast<QWheelEvent&>(event)));
        break;
    default:
        return;
    }
    if (lock.owns_lock())
        lock.unlock();
    // A slot of the wheel's signal may have deleted the owner.
    if (frameOnInput && !orphaned)
        requestFrameFromAnyThread();
}

void OVWidgetPrivate::inputFocusLost() {
    if (relativeHeld)
        letPointerGo();
    const std::lock_guard<std::mutex> lock(inputLock);
    input.focusLost();
}

void OVWidgetPrivate::inputFocusChange(const QFocusEvent& event) {
    QFocusEvent copy(event.type(), event.reason());
    passOn(copy);
}

int OVWidgetPrivate::mouseX() {
    return readInput([](const InputState& state) { return state.getMouseX(); });
}

int OVWidgetPrivate::mouseY() {
    return readInput([](const InputState& state) { return state.getMouseY(); });
}

bool OVWidgetPrivate::keyHeld(int key) {
    return readInput([key](const InputState& state) { return state.hasKey(key); });
}

bool OVWidgetPrivate::mouseKeyHeld(MouseButton button) {
    return readInput([button](const InputState& state) { return state.hasMouseKey(button); });
}

} // namespace ov
