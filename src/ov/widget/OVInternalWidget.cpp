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
    setFocus();
}

void OVInternalWidget::resizeGL(int, int) {
    OVWidgetPrivate::of(*owner).resizeGL();
}

void OVInternalWidget::paintGL() {
    OVWidgetPrivate::of(*owner).paintGL();
}

} // namespace ov
