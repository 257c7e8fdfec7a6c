#include "OVNativeSurface.h"

#include "OVWidgetPrivate.h"

#include <ov/engine/Exception.h>
#include <ov/widget/OVWidget.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QWidget>

namespace ov {

OVNativeSurface::OVNativeSurface(OVWidget* owner) : owner(owner) {
    setSurfaceType(QWindow::OpenGLSurface);
    // The widget surface always draws with a depth and a stencil buffer; a
    // window asks for them, or the depth test the check enables has nothing.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setDepthBufferSize(qMax(format.depthBufferSize(), 24));
    format.setStencilBufferSize(qMax(format.stencilBufferSize(), 8));
    setFormat(format);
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
    if (!keysComeThroughContainer())
        input().focusLost();
    QWindow::focusOutEvent(event);
}

void OVNativeSurface::setContainer(QWidget* widget) {
    container = widget;
    container->installEventFilter(this);
}

// When the top-level window is activated from outside, the keyboard stays
// with it and the container, the focus widget, gets the keys instead of this
// window; they are the surface's all the same.
bool OVNativeSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container) {
        switch (event->type()) {
        case QEvent::KeyPress:
            input().keyPress(*static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::KeyRelease:
            input().keyRelease(*static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::FocusOut:
            // Unless the keyboard went into this window.
            if (QGuiApplication::focusWindow() != this)
                input().focusLost();
            break;
        default:
            break;
        }
    }
    return QWindow::eventFilter(watched, event);
}

bool OVNativeSurface::keysComeThroughContainer() const {
    const QWidget* top = container ? container->window() : nullptr;
    return top && QGuiApplication::focusWindow() == top->windowHandle() &&
           top->focusWidget() == container;
}

} // namespace ov
