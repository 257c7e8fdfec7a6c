#include <GL/glew.h>

#include "OVInternalWidget.h"

#include "OVWidgetPrivate.h"

#include <ov/widget/OVWidget.h>

namespace ov {

OVInternalWidget::OVInternalWidget(OVWidget* owner) : QOpenGLWidget(nullptr), owner(owner) {}

void OVInternalWidget::initializeGL() {
    makeCurrent();
    OVWidgetPrivate::of(*owner).initializeGL();
    // Pointer moves are reported without a button held.
    setMouseTracking(true);
    OVWidgetPrivate::of(*owner).focusSurface();
}

void OVInternalWidget::resizeGL(int, int) {
    OVWidgetPrivate::of(*owner).resizeGL();
}

void OVInternalWidget::paintGL() {
    OVWidgetPrivate::of(*owner).paintGL();
}

InputState& OVInternalWidget::input() {
    return OVWidgetPrivate::of(*owner).input;
}

// The input handlers keep the events from the base class: the surface is the
// end of the line for them.

void OVInternalWidget::keyPressEvent(QKeyEvent* event) {
    input().keyPress(*event);
}

void OVInternalWidget::keyReleaseEvent(QKeyEvent* event) {
    input().keyRelease(*event);
}

void OVInternalWidget::mousePressEvent(QMouseEvent* event) {
    OVWidgetPrivate::of(*owner).mousePress(*event, height());
}

void OVInternalWidget::mouseReleaseEvent(QMouseEvent* event) {
    input().mouseRelease(*event, height());
}

void OVInternalWidget::mouseMoveEvent(QMouseEvent* event) {
    input().mouseMove(*event, height());
}

void OVInternalWidget::wheelEvent(QWheelEvent* event) {
    input().wheel(*event, *owner);
}

void OVInternalWidget::focusOutEvent(QFocusEvent* event) {
    input().focusLost();
    QOpenGLWidget::focusOutEvent(event);
}

} // namespace ov
