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

} // namespace ov
