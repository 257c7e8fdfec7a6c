#include "OVInternalWidget.h"

#include <QOpenGLContext>

namespace ov {

OVInternalWidget::OVInternalWidget(SurfaceHost& host) : SurfaceInput(host) {}

bool OVInternalWidget::makeContextCurrent() {
    makeCurrent();
    // Without a context of its own yet (or any more), nothing was made current.
    return context() && QOpenGLContext::currentContext() == context();
}

void OVInternalWidget::paintNow() {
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

void OVInternalWidget::release(bool windowGoing) {
    // Parked, hidden, in the same window: moved to another window, the
    // toolkit would drop the context under the paint that is under way. When
    // that window goes too, a window that is never shown takes the surface.
    auto* parking = new QWidget(windowGoing ? nullptr : window());
    parking->hide();
    hide();
    setParent(parking);
    parking->deleteLater();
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
