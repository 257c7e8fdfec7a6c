#include "ov/widget/OVWidgetPrivate.h"

#include "ov/widget/input/RawMotionSwitch.h"
#include "ov/widget/input/WaylandPointerLock.h"
#include "ov/widget/input/XRelativePointer.h"
#include "ov/widget/thread/CallTarget.h"
#include "ov/widget/thread/FrameThread.h"

#include <ov/widget/OVWidget.h>

#include <QCursor>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace ov {

void OVWidgetPrivate::showCursor(bool show) {
    if (frameThread.isRenderThread()) {
        frameThread.postToView([this, show] { showCursor(show); });
        return;
    }
    cursorHidden = !show;
    applyCursor();
    // The relative mode holds a lock of its own.
    if (show && !relativeHeld)
        releasePointer();
}

// On the surface, which shows the owner's cursor, the host's, unless it has
// one of its own.
void OVWidgetPrivate::applyCursor() {
    // Gone in a slot of the destructor's finishedRendering.
    QWidget* shown = surface ? surface->widget() : nullptr;
    if (!shown)
        return;
    if (cursorHidden || relativeHeld)
        shown->setCursor(Qt::BlankCursor);
    else
        shown->unsetCursor();
}

void OVWidgetPrivate::setMousePointer(int x, int y) {
    // The relative mode holds the pointer itself.
    if (relativeOn)
        return;
    if (!pointerWarps) {
        followPointer(cycle.clockSeconds(), x, y);
        return;
    }
    // The pointer's move comes back as a move event of the surface, so the
    // next call measures how far the user moved it away from (x, y).
    const auto move = [this, x, y] {
        const QPoint bottomLeft = owner.mapToGlobal(QPoint(0, owner.height() - 1));
        QCursor::setPos(owner.screen(), PointerWarp::screenTarget(bottomLeft, x, y));
    };
    if (frameThread.isOn() && !frameThread.isRenderThread()) {
        // The warp's measure belongs to the frames' thread, from where the
        // pointer is now; this caller moves it at once and reads the delta
        // it made.
        const int mouseX = owner.getMouseX();
        const int mouseY = owner.getMouseY();
        bool warped = false;
        frameThread.run([&] {
            warped = warp.warp(cycle.clockSeconds(), mouseX, mouseY, x, y);
            const std::lock_guard<std::mutex> lock(inputLock);
            lastFrame.mouseDeltaX = warp.getMouseDeltaX();
            lastFrame.mouseDeltaY = warp.getMouseDeltaY();
        });
        if (!warped)
            return;
        // A listener's move still on its way would undo this one.
        if (warpPosted)
            skipPostedWarp = true;
        move();
        return;
    }
    const bool later = frameThread.isOn();
    // The GUI thread moves the pointer later: one move on its way at a time,
    // as a later one would undo a move of the user's made since the frame's
    // snapshot.
    if (later && warpPosted)
        return;
    // On the render thread, never through a subclass whose destructor may be
    // under way.
    const int mouseX = later ? this->mouseX() : owner.getMouseX();
    const int mouseY = later ? this->mouseY() : owner.getMouseY();
    if (!warp.warp(cycle.clockSeconds(), mouseX, mouseY, x, y))
        return;
    if (!later) {
        move();
        return;
    }
    if (mouseX == x && mouseY == y)
        return;
    warpPosted = true;
    frameThread.postToView([this, move] {
        if (!std::exchange(skipPostedWarp, false))
            move();
        warpPosted = false;
    });
}

void OVWidgetPrivate::followPointer(double now, int x, int y) {
    lookTarget = QPoint(x, y);
    if (cursorHidden)
        lockPointer();
    if (pointerLock && pointerLock->isLocked()) {
        // Relative motion is y down; the displacement is y up.
        const QPointF motion = pointerLock->takeMotion();
        if (!warp.move(now, float(motion.x()), float(-motion.y())))
            pointerLock->keepMotion(motion);
        return;
    }
    warp.follow(now, input.getMouseX(), input.getMouseY());
}

void OVWidgetPrivate::releasePointer() {
    if (!pointerLock)
        return;
    // Top-left origin, kept on the widget: a hint off the surface is void.
    const std::int64_t right = std::max(owner.width() - 1, 0);
    const std::int64_t bottom = std::max(owner.height() - 1, 0);
    const QPoint local(int(std::clamp<std::int64_t>(lookTarget.x(), 0, right)),
                       int(std::clamp<std::int64_t>(bottom - lookTarget.y(), 0, bottom)));
    // The window's surface holds the frame the toolkit may draw around it.
    QWindow* window = pointerWindow();
    if (!window) {
        pointerLock->unlock(QPointF());
        return;
    }
    const QMargins frame = window->frameMargins();
    pointerLock->unlock(window->mapFromGlobal(owner.mapToGlobal(local)) +
                        QPointF(frame.left(), frame.top()));
}

// A listener's call on the render thread takes effect with its pacing calls,
// in the order made, when its frame ends; the latest wish, whatever the GUI
// thread asked for meanwhile.
void OVWidgetPrivate::setRelativeMouse(bool on) {
    relativeWanted = on;
    onGuiThread([this] { applyRelativeMouse(); });
}

void OVWidgetPrivate::applyRelativeMouse() {
    const bool on = relativeWanted;
    if (on == relativeOn || !surface)
        return;
    relativeOn = on;
    if (on)
        holdPointer();
    else if (relativeHeld)
        letPointerGo();
}

void OVWidgetPrivate::holdPointer() {
    if (!xPointerTried) {
        xPointerTried = true;
        frameThread.run([this] { xPointer = XRelativePointer::open(!noRawMotion); });
        // Raw motion keeps the pointer at its spot as it comes, between frames too.
        if (xPointer && xPointer->source() == RelativeSource::RawMotion) {
            xPointerInput =
                std::make_unique<QSocketNotifier>(xPointer->socket(), QSocketNotifier::Read);
            QObject::connect(xPointerInput.get(), &QSocketNotifier::activated, &owner,
                             [this] { xPointer->pump(); });
        }
    }
    relativeFresh = true;
    relativeHeld = true;
    applyCursor();
    if (xPointer) {
        placeHold(true);
        return;
    }
    if (pointerWarps)
        return;
    lockPointer();
}

// The compositor's lock, made at the first need.
void OVWidgetPrivate::lockPointer() {
    if (!pointerLockTried) {
        pointerLockTried = true;
        pointerLock = WaylandPointerLock::create();
    }
    if (pointerLock)
        if (QWindow* window = pointerWindow())
            pointerLock->lock(*window);
}

void OVWidgetPrivate::placeHold(bool anew) {
    QWidget* top = owner.window();
    const double ratio = owner.devicePixelRatioF();
    const QPoint spot = owner.mapTo(top, QPoint(owner.width() / 2, owner.height() / 2));
    relativeRatio = ratio;
    const QPoint device(int(spot.x() * ratio), int(spot.y() * ratio));
    if (anew)
        xPointer->hold(top->winId(), device);
    else
        xPointer->moveSpot(top->winId(), device);
}

void OVWidgetPrivate::letPointerGo() {
    relativeHeld = false;
    if (xPointer)
        xPointer->release();
    applyCursor();
    if (pointerLock && !cursorHidden) {
        // Let go in the middle, where it was held.
        lookTarget = QPoint(owner.width() / 2, owner.height() - 1 - owner.height() / 2);
        releasePointer();
    }
}

void OVWidgetPrivate::relativeFrameStarted() {
    relativeFrame = relativeOn;
    relativeDelta = QPointF();
    if (relativeFresh.exchange(false))
        followKnown = false;
    if (!relativeFrame || !relativeHeld)
        return;
    // Device pixels, y down, into the widget's pixels, y up.
    if (xPointer) {
        const QPointF motion = xPointer->take() / relativeRatio;
        relativeDelta = QPointF(motion.x(), -motion.y());
        return;
    }
    // The lock is the GUI thread's, and only Wayland has one: no render thread there.
    if (!frameThread.isOn() && pointerLock && pointerLock->isLocked()) {
        const QPointF motion = pointerLock->takeMotion();
        relativeDelta = QPointF(motion.x(), -motion.y());
        followKnown = false;
        return;
    }
    QPoint at;
    {
        const std::lock_guard<std::mutex> lock(inputLock);
        at = QPoint(input.getMouseX(), input.getMouseY());
    }
    if (followKnown)
        relativeDelta = QPointF(at - followed);
    followed = at;
    followKnown = true;
}

QPointF OVWidgetPrivate::frameMouseDelta() const {
    if (relativeFrame)
        return relativeDelta;
    return QPointF(warp.getMouseDeltaX(), warp.getMouseDeltaY());
}

RelativeSource OVWidgetPrivate::relativeSource() {
    if (!relativeOn || !relativeHeld)
        return RelativeSource::None;
    if (xPointer)
        return xPointer->source();
    if (pointerLock && pointerLock->isLocked())
        return RelativeSource::Lock;
    return RelativeSource::Follow;
}

// The top-level's surface, whichever the kind: a compositor locks the pointer
// only to the surface that has the keyboard, which a native child window's
// surface never has; the surfaces lie within the top-level all the same.
QWindow* OVWidgetPrivate::pointerWindow() const {
    return owner.window()->windowHandle();
}

} // namespace ov
