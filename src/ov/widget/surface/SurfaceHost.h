#ifndef OV_WIDGET_SURFACEHOST_H
#define OV_WIDGET_SURFACEHOST_H

#include <exception>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QOpenGLContext;
class QWheelEvent;
class QWidget;

namespace ov {

// What a GL surface reports to the widget that hosts it: the GL hooks, and
// its input events, in its own coordinates. A surface knows nothing else of
// its host.
class SurfaceHost {
public:
    // Called with the new context current; throws when it is unusable.
    virtual void initializeGL() = 0;
    virtual void resizeGL() = 0;
    // Whether the listeners drew a frame.
    virtual bool paintGL() = 0;
    // After a frame the listeners drew has been handed on: swapped, or left
    // for the toolkit's composition. The call may delete the host.
    virtual void frameSwapped() = 0;
    // The same, from inside the toolkit's paint of the window, which the
    // host must not delete: announced once that paint has returned.
    virtual void frameSwappedAfterPaint() = 0;
    // A listener's callback is under way: the surface draws no frame then.
    virtual bool inCallbacks() const = 0;
    // A slot of frameSwapped is under way.
    virtual bool announcingFrame() const = 0;
    // Frames come from the host's frame loop rather than from the toolkit's
    // paints.
    virtual bool framesDriven() const = 0;
    // Asked before a frame or a resize: true while the host's callbacks are
    // under way (an event loop turned inside one), and the host then draws
    // the frame once they have returned. The surface leaves its state as it
    // was, for that frame.
    virtual bool holdFrame() = 0;
    // A listener's exception from a frame that the toolkit asked for, as in
    // its grab of the window, which would be left half done: it leaves the
    // GUI thread's event loop at its next turn instead, as one from a frame
    // of the frame loop does.
    virtual void frameFailed(std::exception_ptr failure) = 0;
    // The context of the surface of a view like the host that `widget` is,
    // where that surface is no GL widget of the toolkit's (a native window),
    // for the search of a context to share with; null for any other widget,
    // and for a view that is going.
    virtual QOpenGLContext* viewContext(QWidget& widget) const = 0;

    virtual void inputKeyPress(const QKeyEvent& event) = 0;
    virtual void inputKeyRelease(const QKeyEvent& event) = 0;
    virtual void inputMousePress(const QMouseEvent& event) = 0;
    // A click on the surface, before it is delivered: the owner takes the
    // keyboard. The call may delete the owner, and release the surface.
    virtual void inputClicked() = 0;
    // In place of the second press, on both kinds.
    virtual void inputMouseDoubleClick(const QMouseEvent& event) = 0;
    virtual void inputMouseRelease(const QMouseEvent& event) = 0;
    virtual void inputMouseMove(const QMouseEvent& event) = 0;
    virtual void inputWheel(const QWheelEvent& event) = 0;
    // The keyboard left the surface for another widget or window.
    virtual void inputFocusLost() = 0;
    // The surface's focus events, which are the owner's.
    virtual void inputFocusChange(const QFocusEvent& event) = 0;

protected:
    ~SurfaceHost() = default;
};

} // namespace ov

#endif
