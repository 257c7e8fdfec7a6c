#include "OVInternalWidget.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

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

double OVInternalWidget::pixelRatio() const {
    return devicePixelRatioF();
}

unsigned OVInternalWidget::defaultFramebuffer() const {
    return defaultFramebufferObject();
}

bool OVInternalWidget::isContextCurrent() const {
    return context() && QOpenGLContext::currentContext() == context();
}

// From the first context on: a context the toolkit makes anew after a move
// to another window takes the same format.
bool OVInternalWidget::isCreated() const {
    return created;
}

void OVInternalWidget::requestFormat(const QSurfaceFormat& format) {
    setFormat(format);
}

QSurfaceFormat OVInternalWidget::obtainedFormat() const {
    if (!context())
        return format();
    QSurfaceFormat got = context()->format();
    got.setSamples(samples);
    got.setDepthBufferSize(depthBits);
    got.setStencilBufferSize(stencilBits);
    return got;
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
    created = true;
    makeCurrent();
    host.initializeGL();
    // Pointer moves are reported without a button held.
    setMouseTracking(true);
}

void OVInternalWidget::resizeGL(int, int) {
    // The toolkit has just made the framebuffer object anew.
    QOpenGLFunctions* gl = context()->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    gl->glGetIntegerv(GL_SAMPLES, &samples);
    gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencilBits);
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
