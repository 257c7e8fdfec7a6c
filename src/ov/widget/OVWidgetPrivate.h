#ifndef OV_WIDGET_OVWIDGETPRIVATE_H
#define OV_WIDGET_OVWIDGETPRIVATE_H

#include "FrameClient.h"
#include "InputState.h"
#include "PointerWarp.h"
#include "RenderCycle.h"
#include "RenderSurface.h"
#include "SurfaceHost.h"

#include <cstdint>

namespace ov {

class OVWidget;

// The state of one OVWidget, and the host of its GL surface.
class OVWidgetPrivate : public SurfaceHost, public FrameClient {
public:
    // Makes the surface: a native window, or the widget surface.
    OVWidgetPrivate(OVWidget& owner, bool nativeWindow);
    ~OVWidgetPrivate();
    OVWidgetPrivate(const OVWidgetPrivate&) = delete;
    OVWidgetPrivate& operator=(const OVWidgetPrivate&) = delete;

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

    // Frames from the thread's frame driver at the timer's whole
    // milliseconds, or at the asked seconds while pacing exactly; -1: none.
    void renderEvery(int intervalMilliseconds, float seconds = 0.0f);
    void setExactPacing(bool exact);
    void requestFrame();
    void frameDue() override;

    // Listeners free their GL objects in stop and in their destructor: a
    // host's call reaches them with the surface's context current, as a
    // frame does. Inside a callback the context is current already and may
    // have a framebuffer of the listener's bound, which must stay so.
    void makeContextCurrent();

    OVWidget& owner;
    bool contextReady = false;
    bool painting = false;
    RenderCycle cycle;
    int renderInterval = -1; // of the frame driver; -1 while not rendering periodically
    float renderSeconds = 0.0f;
    bool exactPacing = false;
    std::int64_t exactPeriod = 0; // nanoseconds of the exact group driving it, else 0
    InputState input;
    PointerWarp warp;
    RenderSurface* surface; // owned by the widget tree, through surface->widget()

private:
    void emitFinished();
    // Joins the driver's group for the interval and the pacing, or leaves it.
    void drive();

    const bool nativeWindow;
};

} // namespace ov

#endif
