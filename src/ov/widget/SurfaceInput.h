#ifndef OV_WIDGET_SURFACEINPUT_H
#define OV_WIDGET_SURFACEINPUT_H

#include "OVWidgetPrivate.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace ov {

// The input handlers that both kinds of surface (a widget, a window) share:
// they hand the toolkit's events to the owner's input state and keep them
// from the base class, since the surface is the end of the line for them.
template <class Surface> class SurfaceInput : public Surface {
protected:
    explicit SurfaceInput(OVWidget* owner) : owner(owner) {}

    void keyPressEvent(QKeyEvent* event) override { input().keyPress(*event); }
    void keyReleaseEvent(QKeyEvent* event) override { input().keyRelease(*event); }
    void mousePressEvent(QMouseEvent* event) override {
        OVWidgetPrivate::of(*owner).mousePress(*event, this->height());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        input().mouseRelease(*event, this->height());
    }
    void mouseMoveEvent(QMouseEvent* event) override { input().mouseMove(*event, this->height()); }
    void wheelEvent(QWheelEvent* event) override { input().wheel(*event, *owner); }

    InputState& input() { return OVWidgetPrivate::of(*owner).input; }

    OVWidget* const owner;
};

} // namespace ov

#endif
