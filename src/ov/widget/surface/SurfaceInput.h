#ifndef OV_WIDGET_SURFACEINPUT_H
#define OV_WIDGET_SURFACEINPUT_H

#include "ov/widget/surface/SurfaceHost.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace ov {

// The input handlers that both kinds of surface (a widget, a window) share:
// they hand the toolkit's events to the host and accept them, since the
// host passes them on to its parents itself.
template <class Surface> class SurfaceInput : public Surface {
protected:
    explicit SurfaceInput(SurfaceHost& host) : host(host) {}

    void keyPressEvent(QKeyEvent* event) override {
        event->accept();
        host.inputKeyPress(*event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        event->accept();
        host.inputKeyRelease(*event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        // A window gets the second press of a double click as well as the
        // double click that follows it; a widget gets only the double click.
        if (!event->flags().testFlag(Qt::MouseEventCreatedDoubleClick))
            host.inputMousePress(*event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        event->accept();
        host.inputMouseDoubleClick(*event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        host.inputMouseRelease(*event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        event->accept();
        host.inputMouseMove(*event);
    }
    void wheelEvent(QWheelEvent* event) override {
        event->accept();
        host.inputWheel(*event);
    }
    void focusInEvent(QFocusEvent* event) override { host.inputFocusChange(*event); }
    void focusOutEvent(QFocusEvent* event) override {
        host.inputFocusLost();
        host.inputFocusChange(*event);
    }

    SurfaceHost& host;
};

} // namespace ov

#endif
