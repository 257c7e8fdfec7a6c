/*
 * Answers a listener's calls from the widget's private state, holding nothing but a reference to
 * it, which must outlive this object. Queries read that state or its surface without a thread
 * check. Operations that change the widget first pass requireFrameThread(), except the frame
 * request.
 */
#include "ov/widget/FrameArea.h"

#include "ov/widget/OVWidgetPrivate.h"

namespace ov {

double FrameArea::getTime() const {
    return state.frameReadings().time;
}

double FrameArea::getDeltaTime() const {
    return state.frameReadings().deltaTime;
}

int FrameArea::getMouseX() const {
    return state.mouseX();
}

int FrameArea::getMouseY() const {
    return state.mouseY();
}

double FrameArea::getMouseDeltaX() const {
    return state.frameReadings().mouseDeltaX;
}

double FrameArea::getMouseDeltaY() const {
    return state.frameReadings().mouseDeltaY;
}

bool FrameArea::hasKey(int key) const {
    return state.keyHeld(key);
}

bool FrameArea::hasMouseKey(MouseButton button) const {
    return state.mouseKeyHeld(button);
}

int FrameArea::getWidth() const {
    return state.areaSize().width();
}

int FrameArea::getHeight() const {
    return state.areaSize().height();
}

void FrameArea::stopRendering() {
    // The check precedes any change to the state; the string tells it which operation was called.
    state.requireFrameThread("stopRendering");
    state.stopRendering();
}

void FrameArea::setMousePointer(int x, int y) {
    state.requireFrameThread("setMousePointer");
    state.setMousePointer(x, y);
}

void FrameArea::setShowCursor(bool show) {
    state.requireFrameThread("setShowCursor");
    state.showCursor(show);
}

void FrameArea::setRelativeMouse(bool on) {
    state.requireFrameThread("setRelativeMouse");
    state.setRelativeMouse(on);
}

bool FrameArea::isRelativeMouse() const {
    // The mode last asked for, which can differ from the one in force until the frame ends.
    return state.relativeWanted;
}

int FrameArea::getFramebufferWidth() const {
    // Device pixels, unlike getWidth(): a widget 800 wide at a ratio of 2.0 gives 1600 here.
    return state.surface->devicePixelSize().width();
}

int FrameArea::getFramebufferHeight() const {
    return state.surface->devicePixelSize().height();
}

double FrameArea::getDevicePixelRatio() const {
    return state.surface->pixelRatio();
}

unsigned FrameArea::getDefaultFramebuffer() const {
    return state.surface->defaultFramebuffer();
}

unsigned long FrameArea::getContextGeneration() const {
    return state.contextGeneration;
}

void FrameArea::requestFrame() {
    // No thread check, since any thread may ask for a frame.
    state.requestFrameFromAnyThread();
}

} // namespace ov
