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

// The state of one OVWidget, and what its GL surface calls into.
class OVWidgetPrivate {
public:
    explicit OVWidgetPrivate(OVWidget& owner);

    static OVWidgetPrivate& of(OVWidget& widget) { return *widget.d; }
    static const OVWidgetPrivate& of(const OVWidget& widget) { return *widget.d; }

    // The surface's GL hooks.
    void initializeGL();
    void resizeGL() { cycle.resize(); }
    void paintGL();

    void emitFinished();

    OVWidget& owner;
    bool painting = false;
    RenderCycle cycle;
    QTimer renderTimer;
    InputState input;
    PointerWarp warp;
    OVInternalWidget* renderWidget = nullptr;
};

} // namespace ov

#endif
