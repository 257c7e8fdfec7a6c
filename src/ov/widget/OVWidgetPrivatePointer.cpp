#include "ov/widget/OVWidgetPrivate.h"

#include "ov/widget/input/WaylandPointerLock.h"
#include "ov/widget/thread/CallTarget.h"
#include "ov/widget/thread/RenderThread.h"

#include <ov/widget/OVWidget.h>

#include <QCursor>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace ov {

void OVWidgetPrivate::showCursor(bool show) {
    if (threaded && RenderThread::isCurrent()) {
        guiCalls->post([this, show] { showCursor(show); });
        return;
    }
    // On the surface, which shows the owner's cursor, the host's, unless it
    // has one of its own. Gone in a slot of the destructor's finishedRendering.
    if (QWidget* shown = surface ? surface->widget() : nullptr) {
        if (show)
            shown->unsetCursor();
        else
            shown->setCursor(Qt::BlankCursor);
    }
    cursorHidden = !show;
    if (show)
        releasePointer();
}

void OVWidgetPrivate::setMousePointer(int x, int y) {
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
    if (threaded && !RenderThread::isCurrent()) {
        // The warp's measure belongs to the frames' thread, from where the
        // pointer is now; this caller moves it at once and reads the delta
        // it made.
        const int mouseX = owner.getMouseX();
        const int mouseY = owner.getMouseY();
        bool warped = false;
        onFrameThread([&] {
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
    const bool later = threaded;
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
    guiCalls->post([this, move] {
        if (!std::exchange(skipPostedWarp, false))
            move();
        warpPosted = false;
    });
}

void OVWidgetPrivate::followPointer(double now, int x, int y) {
    lookTarget = QPoint(x, y);
    if (cursorHidden) {
        if (!pointerLockTried) {
            pointerLockTried = true;
            pointerLock = WaylandPointerLock::create();
        }
        if (pointerLock)
            if (QWindow* window = pointerWindow())
                pointerLock->lock(*window);
    }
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

// The top-level's surface, whichever the kind: a compositor locks the pointer
// only to the surface that has the keyboard, which a native child window's
// surface never has; the surfaces lie within the top-level all the same.
QWindow* OVWidgetPrivate::pointerWindow() const {
    return owner.window()->windowHandle();
}

} // namespace ov
