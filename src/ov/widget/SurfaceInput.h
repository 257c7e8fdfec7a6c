#ifndef OV_WIDGET_SURFACEINPUT_H
#define OV_WIDGET_SURFACEINPUT_H

#include "SurfaceHost.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace ov {

// The input handlers that both kinds of surface (a widget, a window) share:
// they hand the toolkit's events to the host and keep them from the base
// class, since the surface is the end of the line for them.
template <class Surface> class SurfaceInput : public Surface {
protected:
    explicit SurfaceInput(SurfaceHost& host) : host(host) {}

    void keyPressEvent(QKeyEvent* event) override { host.inputKeyPress(*event); }
    void keyReleaseEvent(QKeyEvent* event) override { host.inputKeyRelease(*event); }
    void mousePressEvent(QMouseEvent* event) override {
        host.inputMousePress(*event, this->height());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        host.inputMouseRelease(*event, this->height());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        host.inputMouseMove(*event, this->height());
    }
    void wheelEvent(QWheelEvent* event) override { host.inputWheel(*event); }

    SurfaceHost& host;
};

} // namespace ov

#endif
