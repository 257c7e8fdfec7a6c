#include "OVNativeSurface.h"

#include "OVWidgetPrivate.h"

#include <ov/engine/Exception.h>
#include <ov/widget/OVWidget.h>

#include <QOpenGLContext>

namespace ov {

OVNativeSurface::OVNativeSurface(OVWidget* owner) : owner(owner) {
    setSurfaceType(QWindow::OpenGLSurface);
    setFormat(QSurfaceFormat::defaultFormat());
}

OVNativeSurface::~OVNativeSurface() {
    if (context)
        context->doneCurrent();
}

void OVNativeSurface::makeContextCurrent() {
    if (context)
        context->makeCurrent(this);
}

void OVNativeSurface::exposeEvent(QExposeEvent*) {
    repaint();
}

void OVNativeSurface::resizeEvent(QResizeEvent*) {
    sized = false;
    repaint();
}

void OVNativeSurface::repaint() {
    if (!isExposed())
        return;
    OVWidgetPrivate& d = OVWidgetPrivate::of(*owner);
    if (!context) {
        // Tried once, like the widget surface: a context that fails the
        // check stays unused rather than raising on every frame.
        context = new QOpenGLContext(this);
        context->setFormat(requestedFormat());
        if (!context->create() || !context->makeCurrent(this))
            throw Exception("no OpenGL context for the native surface", 3);
        d.initializeGL();
        d.focusSurface();
    } else if (!context->makeCurrent(this)) {
        return;
    }
    if (!sized) {
        sized = true;
        d.resizeGL();
    }
    d.paintGL();
    context->swapBuffers(this);
}

InputState& OVNativeSurface::input() {
    return OVWidgetPrivate::of(*owner).input;
}

// As on the widget surface, the input handlers keep the events from the base
// class.

void OVNativeSurface::keyPressEvent(QKeyEvent* event) {
    input().keyPress(*event);
}

void OVNativeSurface::keyReleaseEvent(QKeyEvent* event) {
    input().keyRelease(*event);
}

void OVNativeSurface::mousePressEvent(QMouseEvent* event) {
    OVWidgetPrivate::of(*owner).mousePress(*event, height());
}

void OVNativeSurface::mouseReleaseEvent(QMouseEvent* event) {
    input().mouseRelease(*event, height());
}

void OVNativeSurface::mouseMoveEvent(QMouseEvent* event) {
    input().mouseMove(*event, height());
}

void OVNativeSurface::wheelEvent(QWheelEvent* event) {
    input().wheel(*event, *owner);
}

void OVNativeSurface::focusOutEvent(QFocusEvent* event) {
    input().focusLost();
    QWindow::focusOutEvent(event);
}

} // namespace ov
