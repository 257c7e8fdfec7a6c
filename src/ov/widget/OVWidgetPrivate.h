#ifndef OV_WIDGET_OVWIDGETPRIVATE_H
#define OV_WIDGET_OVWIDGETPRIVATE_H

#include "InputState.h"
#include "PointerWarp.h"
#include "RenderCycle.h"
#include "RenderSurface.h"
#include "SurfaceHost.h"

#include <QTimer>

#include <memory>

class QWindow;

namespace ov {

class OVWidget;
class WaylandPointerLock;

// The state of one OVWidget, and the host of its GL surface.
class OVWidgetPrivate : public SurfaceHost {
public:
    // Makes the surface: a native window, or the widget surface.
    OVWidgetPrivate(OVWidget& owner, bool nativeWindow);
    ~OVWidgetPrivate();

    static OVWidgetPrivate& of(OVWidget& widget);
    static const OVWidgetPrivate& of(const OVWidget& widget);

    // Until a context has passed the check, which throws, no listener is
    // called.
    void initializeGL() override;
    void resizeGL() override;
    void paintGL() override;

    void inputKeyPress(const QKeyEvent& event) override;
    void inputKeyRelease(const QKeyEvent& event) override;
    void inputMousePress(const QMouseEvent& event, int surfaceHeight) override;
    void inputMouseRelease(const QMouseEvent& event, int surfaceHeight) override;
    void inputMouseMove(const QMouseEvent& event, int surfaceHeight) override;
    void inputWheel(const QWheelEvent& event) override;
    void inputFocusLost() override;

    // Listeners free their GL objects in stop and in their destructor: a
    // host's call reaches them with the surface's context current, as a
    // frame does. Inside a callback the context is current already and may
    // have a framebuffer of the listener's bound, which must stay so.
    void makeContextCurrent();

    // setMousePointer where the toolkit cannot move the pointer: the
    // displacement is the pointer's own move, or a locked pointer's motion
    // while the cursor is hidden.
    void followPointer(double now, int x, int y);
    // The cursor is shown again: a locked pointer is let go at (x, y) of
    // the last setMousePointer.
    void releasePointer();

    OVWidget& owner;
    bool contextReady = false;
    bool painting = false;
    RenderCycle cycle;
    QTimer renderTimer;
    InputState input;
    PointerWarp warp;
    RenderSurface* surface; // owned by the widget tree, through surface->widget()
    // Whether QCursor::setPos moves the pointer; it does not on Wayland.
    bool pointerWarps = true;
    bool cursorHidden = false;
    QPoint lookTarget;
    std::unique_ptr<WaylandPointerLock> pointerLock; // made at the first need
    bool pointerLockTried = false;

private:
    void emitFinished();
    QWindow* pointerWindow() const;
};

} // namespace ov

#endif
