#ifndef OV_RENDER_OVRENDERAREA_H
#define OV_RENDER_OVRENDERAREA_H

#include <ov/render/MouseButton.h>

namespace ov {

/// What a render listener sees of the surface it draws into.
///
/// Times are in seconds, positions and sizes in whole pixels of the widget,
/// with the origin at the bottom-left pixel and y growing upwards. All
/// operations but requestFrame() are for the GUI thread, typically from
/// inside a listener callback.
class OVRenderArea {
public:
    /// Seconds from the first painted frame to the start of the current one.
    virtual double getTime() const = 0;
    /// Seconds between the starts of the previous and the current frame;
    /// 0.0 before the first frame.
    virtual double getDeltaTime() const = 0;
    /// Pointer x, 0 at the left edge.
    virtual int getMouseX() const = 0;
    /// Pointer y, 0 at the bottom edge.
    virtual int getMouseY() const = 0;
    /// Smoothed pointer displacement measured by setMousePointer(), x; in
    /// the relative mouse mode, the pointer's motion since the previous
    /// frame started (see setRelativeMouse()).
    virtual double getMouseDeltaX() const = 0;
    /// The same, y (up).
    virtual double getMouseDeltaY() const = 0;
    /// Whether the key with this engine key code (see KeyCodes.h) is held.
    virtual bool hasKey(int key) const = 0;
    /// Whether the mouse button is held.
    virtual bool hasMouseKey(MouseButton button) const = 0;
    /// Width of the widget in pixels (not device pixels).
    virtual int getWidth() const = 0;
    /// Height of the widget in pixels (not device pixels).
    virtual int getHeight() const = 0;
    /// Ends rendering for good. Called from inside a callback, it takes
    /// effect once the callbacks under way have returned.
    virtual void stopRendering() = 0;
    /// Moves the pointer to (x, y) on the widget, at most once per 10 ms,
    /// and measures how far it had moved since the previous call.
    virtual void setMousePointer(int x, int y) = 0;
    /// Shows the arrow pointer, or hides the pointer over the widget.
    virtual void setShowCursor(bool show) = 0;

    /// Width of the surface in device pixels: the width of its framebuffer,
    /// which the viewport covers when each callback starts.
    virtual int getFramebufferWidth() const = 0;
    /// Height of the surface in device pixels.
    virtual int getFramebufferHeight() const = 0;
    /// Device pixels per widget pixel of the surface (2.0 on a screen scaled
    /// by two).
    virtual double getDevicePixelRatio() const = 0;
    /// The framebuffer object that draws to the surface, bound when each
    /// callback starts: a listener that binds its own binds this one again.
    /// It may change from one callback to the next.
    virtual unsigned getDefaultFramebuffer() const = 0;
    /// A number that changes whenever the surface's GL context has been
    /// replaced (0 before it has one). Everything a listener made in the old
    /// context is gone with it: note the number in create, and make the GL
    /// objects anew when a later callback finds another one.
    virtual unsigned long getContextGeneration() const = 0;
    /// Asks for one more frame, as OVWidget::requestFrame() does: called from
    /// render, it keeps an animation going with the repaint timer off, one
    /// frame for each frame that asks, at the screen's refresh rate (see
    /// OVWidget::setPacedRequests()). Unlike the other operations it may be
    /// called from any thread.
    virtual void requestFrame() = 0;
    // Last, so that the earlier operations keep their places in the table of
    // virtual functions.
    /// The relative mouse mode, for mouse-look, as OVWidget::setRelativeMouse():
    /// the cursor hidden and the pointer held in the view, and each frame's
    /// getMouseDeltaX()/getMouseDeltaY() the pointer's motion since the
    /// previous frame started. Called on the render thread, it is carried
    /// out on the GUI thread when its frame ends.
    virtual void setRelativeMouse(bool on) = 0;
    /// Whether the relative mouse mode was last asked for.
    virtual bool isRelativeMouse() const = 0;

protected:
    // Not for deleting through: the widget that implements it owns itself.
    ~OVRenderArea() = default;
};

} // namespace ov

#endif
