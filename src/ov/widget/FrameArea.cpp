/*
 * Forwards each query and request to the widget it refers to and keeps no state of its own, so the
 * widget must outlive it. Each call names OVWidget:: explicitly, which binds it at compile time:
 * an override in a subclass of the widget is not reached from here.
 */
#include "FrameArea.h"

#include <ov/widget/OVWidget.h>

namespace ov {

double FrameArea::getTime() const {
    // Without the qualifier this would still compile, but a virtual function would then be looked
    // up in the widget's table at run time; a forwarder added here needs it too.
    return owner.OVWidget::getTime();
}

double FrameArea::getDeltaTime() const {
    return owner.OVWidget::getDeltaTime();
}

int FrameArea::getMouseX() const {
    return owner.OVWidget::getMouseX();
}

int FrameArea::getMouseY() const {
    return owner.OVWidget::getMouseY();
}

double FrameArea::getMouseDeltaX() const {
    return owner.OVWidget::getMouseDeltaX();
}

double FrameArea::getMouseDeltaY() const {
    return owner.OVWidget::getMouseDeltaY();
}

bool FrameArea::hasKey(int key) const {
    return owner.OVWidget::hasKey(key);
}

bool FrameArea::hasMouseKey(MouseButton button) const {
    return owner.OVWidget::hasMouseKey(button);
}

int FrameArea::getWidth() const {
    return owner.OVWidget::getWidth();
}

int FrameArea::getHeight() const {
    return owner.OVWidget::getHeight();
}

void FrameArea::stopRendering() {
    // Requests bypass overrides just as queries do, so a subclass cannot intercept a listener's
    // stop through this path.
    owner.OVWidget::stopRendering();
}

void FrameArea::setMousePointer(int x, int y) {
    owner.OVWidget::setMousePointer(x, y);
}

void FrameArea::setShowCursor(bool show) {
    owner.OVWidget::setShowCursor(show);
}

int FrameArea::getFramebufferWidth() const {
    return owner.OVWidget::getFramebufferWidth();
}

int FrameArea::getFramebufferHeight() const {
    return owner.OVWidget::getFramebufferHeight();
}

double FrameArea::getDevicePixelRatio() const {
    return owner.OVWidget::getDevicePixelRatio();
}

unsigned FrameArea::getDefaultFramebuffer() const {
    return owner.OVWidget::getDefaultFramebuffer();
}

unsigned long FrameArea::getContextGeneration() const {
    return owner.OVWidget::getContextGeneration();
}

void FrameArea::requestFrame() {
    owner.OVWidget::requestFrame();
}

} // namespace ov
