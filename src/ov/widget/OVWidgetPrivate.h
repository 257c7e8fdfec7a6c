#ifndef OV_WIDGET_OVWIDGETPRIVATE_H
#define OV_WIDGET_OVWIDGETPRIVATE_H

#include "InputState.h"
#include "PointerWarp.h"

#include <ov/widget/OVWidget.h>
#include "RenderCycle.h"

#include <QTimer>

namespace ov {

class OVWidget;
class OVInternalWidget;
class OVNativeSurface;

// The state of one OVWidget, and what its GL surface calls into.
class OVWidgetPrivate {
public:
    explicit OVWidgetPrivate(OVWidget& owner);

    static OVWidgetPrivate& of(OVWidget& widget) { return *widget.d; }
    static const OVWidgetPrivate& of(const OVWidget& widget) { return *widget.d; }

    // The surface's GL hooks. Until a context has passed the check, which
    // throws, no listener is called.
    void initializeGL();
    void resizeGL();
    void paintGL();
    // Listeners free their GL objects in stop and in their destructor: a
    // host's call reaches them with the surface's context current, as a
    // frame does. Inside a callback the context is current already and may
    // have a framebuffer of the listener's bound, which must stay so.
    void makeContextCurrent();
    // Gives the surface the keyboard focus.
    void focusSurface();
    // A click makes the surface the keyboard's target, as the focus policy
    // of a GL child does not.
    void mousePress(const QMouseEvent& event, int surfaceHeight) {
        focusSurface();
        input.mousePress(event, surfaceHeight);
    }

    void emitFinished();

    OVWidget& owner;
    bool contextReady = false;
    bool painting = false;
    RenderCycle cycle;
    QTimer renderTimer;
    InputState input;
    PointerWarp warp;
    OVInternalWidget* renderWidget = nullptr; // the widget surface, or
    OVNativeSurface* nativeSurface = nullptr; // the native one
    QWidget* surfaceWidget = nullptr;         // the direct child: either, or its container
};

} // namespace ov

#endif
