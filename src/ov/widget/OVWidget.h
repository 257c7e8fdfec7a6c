#ifndef OV_WIDGET_OVWIDGET_H
#define OV_WIDGET_OVWIDGET_H

#include <ov/OVExport.h>
#include <ov/engine/Exception.h>
#include <ov/render/KeyCodes.h>
#include <ov/render/MouseButton.h>
#include <ov/render/OVRenderArea.h>
#include <ov/render/OVRenderListener.h>

#include <QImage>
#include <QSurfaceFormat>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>

class QPainter;

namespace ov {

class OVWidgetPrivate;

/// A Qt widget with an OpenGL 4 surface that drives render listeners.
///
/// Register listeners with addRenderListener(), start periodic painting with
/// renderPeriodically() and show the widget. When the surface is first shown
/// each listener receives create, then reshape; every painted frame calls
/// render on each listener that has had create. stopRendering() ends it all
/// for good.
///
/// Everything runs on the widget's thread (the GUI thread): every operation
/// that changes state throws ov::Exception (code 3), changing nothing, when
/// called from another thread; the queries are unchecked and are for the
/// widget's thread only. The one exception is requestFrame(), which any
/// thread may call while the widget lives.
///
/// A widget's callbacks never nest: a frame asked for while one is under way
/// (a request, an expose, a repaint, the timer, an event loop turned inside a
/// callback) is drawn once after it.
///
/// Both kinds make and check their context inside the show() that first shows
/// the surface, which throws ov::Exception (code 3) when the context is below
/// OpenGL 4; format() tells what the context got from then on. On Wayland the
/// native window does so at its first expose instead.
///
/// The input that the surface receives (key presses and releases, mouse
/// presses, releases, double clicks and moves, the wheel) is delivered to
/// this widget as to any widget, with positions in its coordinates: event
/// filters installed on it and overridden event handlers see it, a filter
/// that consumes an event keeps it from the input state, and what the
/// handlers leave ignored goes on to the parents. The widget tracks the
/// mouse, so that moves without a button held arrive too.
///
/// On both kinds it is a widget to its host in every other way as well:
/// context menus, drags and drops (as acceptDrops() decides), enter and
/// leave, tooltips, What's This help and status tips reach it; the cursor set
/// on it shows over the surface; a click or Tab gives it the keyboard, held
/// by the surface as its focus proxy, so that hasFocus() and its
/// Qt::WidgetWithChildrenShortcut shortcuts work.
class OV_EXPORT OVWidget : public QWidget, public OVRenderArea {
    Q_OBJECT

public:
    /// Where the OpenGL surface renders.
    enum class SurfaceKind {
        /// An offscreen buffer that the toolkit composites into the window:
        /// works in every layout, scroll area, dock and grab.
        Widget,
        /// Straight into a native child window: full speed and less CPU, but
        /// always on top of sibling widgets, and not for scroll or MDI areas.
        /// Its own child widgets, and siblings raised over it, are hidden
        /// under the window on screen and in QWidget::grab(), which shows a
        /// frame drawn for it (see grabFramebuffer()).
        NativeWindow
    };

    /// A widget with the Widget surface.
    OVWidget();
    /// A widget with the given kind of surface.
    explicit OVWidget(SurfaceKind kind);
    /// Stops every listener that has had create (if rendering), deletes every
    /// listener, then the surface. A running widget deleted on its own while
    /// its window lives, and not from inside its callbacks, then leaves its
    /// window and emits finishedRendering; one that goes with its window
    /// emits nothing.
    ~OVWidget() override;

    /// Repaints the surface every `seconds`, rounded up to whole milliseconds
    /// (0 repaints whenever the event loop is idle), restarting the timer.
    /// Throws ov::Exception (code 3), leaving the timer as it was, for NaN,
    /// infinities, negative values and intervals that do not fit an int of
    /// milliseconds.
    void renderPeriodically(float seconds);
    /// Stops the repaint timer; the toolkit still paints when it needs to.
    void stopRenderPeriodically();
    /// With `exact` on, renderPeriodically(s) paces frame starts to `s` itself
    /// rather than to whole milliseconds: frame k is due at t0 + k * s on the
    /// monotonic clock, a frame that starts late moves no later deadline, and
    /// a period missed whole is skipped (1/60 s gives 60.0 frames a second).
    /// renderPeriodically(0) is the same either way. Off by default; a change
    /// while rendering periodically takes effect at the next frame. With the
    /// render thread, a listener may call this, renderPeriodically() and
    /// stopRenderPeriodically() from its callbacks: they take effect on the
    /// GUI thread when its frame ends, in the order made.
    void setExactPacing(bool exact);
    /// Whether requested frames are paced (on by default). With the repaint
    /// timer stopped, a frame requested within one refresh period of the
    /// view's screen after the start of the last frame (or one period of
    /// renderPeriodically() while pacing exactly) starts once that period has
    /// passed, and one requested during a frame starts after the event loop
    /// has turned, so a listener that asks for its next frame from render
    /// draws at the display's rate; the first request after an idle spell
    /// draws at the next turn of the event loop. Off, every request draws at
    /// the next turn of the event loop, as fast as the loop allows.
    void setPacedRequests(bool paced);
    /// With `precise` on, getTime() and getDeltaTime() count the monotonic
    /// clock in nanoseconds instead of whole milliseconds, so that a frame of
    /// 6.94 ms reads 0.00694 s rather than 0.006 or 0.007. The time goes on
    /// from the same start and never moves back at the switch. Off by
    /// default; a change takes effect at the next frame.
    void setPreciseClock(bool precise);
    /// Paints one frame at the next turn of the event loop, whether or not
    /// the timer runs (paced with the timer stopped: see setPacedRequests());
    /// requests made before that frame give that one frame,
    /// whichever paint draws it (the toolkit's own, for an expose, included),
    /// and none is painted once rendering has stopped. For drawing only when
    /// something changed; a listener asks for its own next frame through
    /// OVRenderArea::requestFrame(). Made during a frame, a request gives one
    /// frame after it.
    ///
    /// Unlike every other operation it may be called from any thread, as
    /// from a loader or a simulation thread: the requests of other threads
    /// are coalesced too and carried out on the widget's thread. The caller
    /// keeps the widget alive for the duration of the call.
    void requestFrame() override;

    /// Takes ownership of a listener made with `new`, which receives create
    /// at the next resize of the surface (see setCreateOnNextFrame()); the
    /// widget deletes it with `delete`. Returns whether it took it: once
    /// rendering has stopped it is refused, and stays the caller's to delete.
    /// Registering a listener twice makes it receive every callback twice.
    bool addRenderListener(OVRenderListener& listener);
    /// The same for a listener held by a unique_ptr (of any type derived from
    /// OVRenderListener). Taken, the pointer is left empty; refused, the
    /// listener stays in the caller's pointer, so a temporary pointer
    /// destroys it. An empty pointer is refused.
    template <class Listener> bool addRenderListener(std::unique_ptr<Listener>&& listener) {
        static_assert(std::is_base_of<OVRenderListener, Listener>::value,
                      "a render listener derives from ov::OVRenderListener");
        if (!listener || !addRenderListener(static_cast<OVRenderListener&>(*listener)))
            return false;
        (void)listener.release();
        return true;
    }
    /// Stops the listener if it has had create and rendering is on, takes it
    /// out and deletes it. The widget keeps rendering.
    void deleteRenderListener(OVRenderListener& listener);
    /// Stops every listener that has had create, ends rendering without
    /// finishedRendering, and deletes every listener once.
    void deleteRenderListeners();

    // The queries: for the widget's thread only, and unchecked, since
    // listeners call them every frame.
    double getTime() const override;
    double getDeltaTime() const override;
    int getMouseX() const override;
    int getMouseY() const override;
    double getMouseDeltaX() const override;
    double getMouseDeltaY() const override;
    bool hasKey(int key) const override;
    bool hasMouseKey(MouseButton button) const override;
    int getWidth() const override;
    int getHeight() const override;
    /// Gives every listener that has had create its stop, ends rendering and
    /// emits finishedRendering (once). From inside a callback it takes effect
    /// when the callbacks under way have returned.
    void stopRendering() override;
    void setMousePointer(int x, int y) override;
    void setShowCursor(bool show) override;
    /// With `on`, mouse-look without warping by hand: the cursor is hidden
    /// over the view and the pointer held inside it, and each frame's
    /// getMouseDeltaX()/getMouseDeltaY() is the pointer's motion since the
    /// previous frame started, in the widget's pixels (x right, y up), not
    /// smoothed: every motion counts once, in one frame, so the deltas of
    /// all frames add up to the whole motion at any frame rate. On X11 the
    /// motion is the devices' raw, unaccelerated motion through XInput 2
    /// where the server has it, else the pointer's warped back each frame;
    /// on Wayland the locked pointer's relative motion once the compositor
    /// grants the lock (often on a click), the pointer's events until then.
    /// setMousePointer() does nothing while it is on.
    ///
    /// When the view loses the keyboard focus the pointer is let go (cursor
    /// shown, lock released) and no motion counts; the next click into the
    /// view takes it back, and motion counts from there. Off by default;
    /// switching it off shows the cursor unless setShowCursor(false) hid it.
    /// A listener may call it on the render thread too: it takes effect on
    /// the GUI thread, from the frame after next at the latest.
    void setRelativeMouse(bool on) override;
    bool isRelativeMouse() const override;
    int getFramebufferWidth() const override;
    int getFramebufferHeight() const override;
    double getDevicePixelRatio() const override;
    unsigned getDefaultFramebuffer() const override;
    unsigned long getContextGeneration() const override;

    /// Whether the listeners' callbacks (create, reshape, render, stop) and
    /// the frames' pacing run on a render thread rather than on the GUI
    /// thread, so that a long frame does not hold the GUI and a busy GUI does
    /// not hold the frames. Off by default; set before the surface exists,
    /// that is before the first showing. One render thread serves every
    /// threaded widget of the application in turn.
    ///
    /// With it on, a listener reads a snapshot of the input taken at the
    /// start of its frame, and the size of that frame; the widget's
    /// operations are called from the GUI thread as before, and a list
    /// change, a stop or a pacing change made there waits for the frame under
    /// way to end, so a deleted listener has had its stop and been deleted
    /// when deleteRenderListener() returns. From the callbacks, a listener
    /// may call stopRendering(), setMousePointer(), setShowCursor(),
    /// setRelativeMouse(), requestFrame() and the list operations, and the
    /// pacing calls; the pacing calls and setRelativeMouse() take effect
    /// when its frame ends (see setExactPacing()). finishedRendering,
    /// wheelRotates and frameSwapped are emitted on the GUI thread, the last
    /// once for the swaps since its last turn; grabFramebuffer() waits for a
    /// frame that the render thread draws and reads. A listener's exception
    /// is thrown on the GUI thread out of its event loop, and the frames go
    /// on, as without the thread. A listener never waits for the GUI thread,
    /// which may be waiting for its frame.
    ///
    /// On the Widget surface kind the render thread draws into a buffer of a
    /// context of its own, and the window's composition shows the last frame
    /// it finished.
    ///
    /// Throws ov::Exception (code 3) once the surface exists, on Wayland, and
    /// where the platform's OpenGL cannot draw from another thread.
    void setRenderThread(bool on);
    /// Whether the callbacks run on the render thread.
    bool renderThread() const;

    /// The format of the surface and its GL context (version, profile, depth,
    /// stencil, samples, sRGB, swap interval), used when the surface is first
    /// made, on the first showing; the default is the toolkit's default
    /// format. The native window has at least a 24-bit depth and an 8-bit
    /// stencil buffer, as the widget surface always has. Throws ov::Exception
    /// (code 3) once the surface exists.
    void setFormat(const QSurfaceFormat& format);
    /// The requested format until the surface has a context, then what the
    /// context and the surface actually got.
    QSurfaceFormat format() const;
    /// The last frame of the surface as an image at device pixels (its
    /// devicePixelRatio() is the surface's), multisampling resolved and the
    /// right way up, whatever framebuffer the listeners left bound.
    ///
    /// Where a frame is held it is read as it is: the widget surface's
    /// buffer holds the one on screen. The native window keeps no copy of a
    /// frame once it is swapped, so there the call draws a frame through the
    /// usual path (render on every listener, then frameSwapped()) and reads
    /// it just before the swap: the image is what the screen shows next. A
    /// size still waiting for the next turn of the event loop is taken up
    /// first, with its reshape, so the image has the current size. Called
    /// from inside a listener's callback it draws nothing and reads what has
    /// been drawn so far. A surface that was never shown gives a null image
    /// and starts nothing: no context, no callback, and setFormat() still
    /// works. So does a native window that is not on screen, or whose
    /// rendering has ended, and a native window's grab from a slot of
    /// frameSwapped(), which would otherwise draw frames without end. The image is made for the
    /// call: a grab costs the frames nothing. Throws ov::Exception (code 3) off the widget's
    /// thread.
    QImage grabFramebuffer();

    /// A picture painted over every frame that the listeners drew, after
    /// their render and before the frame is handed on, so that grabs and the
    /// screen show it: a HUD, a frame counter, labels. `paint` gets a painter
    /// on the frame's framebuffer, in the widget's pixels at the device's
    /// resolution; GL state the listeners left is no concern of it, but the
    /// next frame's listeners find the state the painter leaves (tests,
    /// blending, the program), so they set what they draw with each frame.
    /// It runs
    /// where the frames are drawn: with the render thread on, on that
    /// thread, so it reads only what is safe to read there, never the GUI's
    /// widgets. Empty by default, which costs the frames nothing. Taken up
    /// at the next frame; setting it waits for a frame under way, so a host
    /// that clears it in its destructor is not called after. A function
    /// rather than a virtual: a subclass's destructor would run beside a frame
    /// of the render thread that calls it. Throws ov::Exception (code 3) off
    /// the widget's thread.
    void setOverlay(std::function<void(QPainter&)> paint);

    /// 640 x 480, so that a dock or a splitter gives the surface room.
    QSize sizeHint() const override;

    /// Whether held keys and mouse buttons are let go when the surface loses
    /// the keyboard focus. Off by default: they then stay held, and a key
    /// released while another window has the focus is reported as held until
    /// it is pressed and released again.
    void setReleaseInputOnFocusLoss(bool release);
    /// Whether a key or mouse button tapped between two frames is seen by
    /// the next one. Off by default: polling then sees only what is held
    /// when a frame starts, and a tap shorter than a frame may be missed.
    /// When on, a key or button pressed after the start of the last frame and
    /// released before the next frame starts stays held until the callbacks
    /// of that next frame have returned, and is released then. Everything
    /// else is as without it: auto-repeat is ignored, and the release of a
    /// key or button that a frame has seen held takes effect at once. A
    /// release waits only while rendering is on; switching this off, or the
    /// end of rendering, releases what waits at once.
    void setStickyInput(bool sticky);
    /// Whether a listener added while the surface has a size starts at the
    /// next frame. Off by default: such a listener then waits for the next
    /// resize of the surface. When on, it receives create and then reshape
    /// at the start of the next frame, before that frame's render calls (the
    /// listeners that had create before are not reshaped again), and adding
    /// it asks for that frame as requestFrame() does.
    void setCreateOnNextFrame(bool create);
    /// Whether an input event that the widget records asks for a frame, as
    /// requestFrame() does: with the repaint timer stopped, the view then
    /// follows keys, clicks, pointer moves and the wheel. Off by default.
    void setFrameOnInput(bool frameOnInput);

Q_SIGNALS:
    /// Rendering ended through stopRendering(), or through the destructor of
    /// a running widget deleted on its own. The slot may delete the window.
    void finishedRendering();
    /// The wheel turned over the surface, by this many degrees (15 a notch).
    void wheelRotates(float degrees);
    /// A frame that the listeners drew has been handed on: swapped on the
    /// native window, or left in the buffer that the toolkit composes into
    /// the window on the widget surface. Once per frame, on the widget's
    /// thread; a frame that the toolkit paints itself, inside its paint of
    /// the window, announces it right after that paint. The slot may delete
    /// the widget or its window.
    void frameSwapped();

protected:
    /// Records the key, mouse and wheel events that reach the widget (the
    /// state that hasKey(), hasMouseKey() and getMouseX() read, and
    /// wheelRotates), then hands them to the event handlers; other events go
    /// to QWidget::event(). A subclass that overrides event() must pass the
    /// input on to this one for it to be recorded.
    bool event(QEvent* event) override;

private:
    friend class OVWidgetPrivate;
    std::unique_ptr<OVWidgetPrivate> d;
};

} // namespace ov

#endif
