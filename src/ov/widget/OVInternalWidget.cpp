#include "OVInternalWidget.h"

namespace ov {

OVInternalWidget::OVInternalWidget(SurfaceHost& host) : SurfaceInput(host) {}

void OVInternalWidget::makeContextCurrent() {
    makeCurrent();
}

void OVInternalWidget::paintNow() {
    // Wayland takes no frame before the compositor has configured the window,
    // and the toolkit would send one: it ends the connection. Mapped follows
    // the expose events as delivered; a shown window's exposed flag can still
    // be the one from before it was hidden.
    if (window()->testAttribute(Qt::WA_Mapped))
        repaint();
}

void OVInternalWidget::requestPaint() {
    update();
}

// A child widget with no cursor of its own shows its parent's, which the
// owner sets.
void OVInternalWidget::setCursorShape(Qt::CursorShape) {}

QWidget* OVInternalWidget::widget() {
    return this;
}

QSize OVInternalWidget::pixelSize() const {
    return size();
}

QSize OVInternalWidget::devicePixelSize() const {
    return size() * devicePixelRatioF();
}

void OVInternalWidget::initializeGL() {
    makeCurrent();
    host.initializeGL();
    // Pointer moves are reported without a button held.
    setMouseTracking(true);
}

void OVInternalWidget::resizeGL(int, int) {
    host.resizeGL();
}

void OVInternalWidget::paintGL() {
    host.paintGL();
}

void OVInternalWidget::focusOutEvent(QFocusEvent* event) {
    host.inputFocusLost();
    QOpenGLWidget::focusOutEvent(event);
}

} // namespace ov
