#include "OVInternalWidget.h"

namespace ov {

OVInternalWidget::OVInternalWidget(SurfaceHost& host) : SurfaceInput(host) {}

void OVInternalWidget::makeContextCurrent() {
    makeCurrent();
}

void OVInternalWidget::paintNow() {
    repaint();
}

void OVInternalWidget::requestPaint() {
    update();
}

void OVInternalWidget::takeKeyboardFocus() {
    setFocus();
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
