#include "ov/widget/surface/OVInternalWidget.h"

#include "ov/widget/thread/FrameThread.h"
#include "ov/widget/gl/FramebufferRead.h"
#include "ov/widget/core/InputEvents.h"
#include "ov/widget/surface/PaintTarget.h"
#include "ov/widget/surface/WindowSystem.h"

#include <ov/engine/Exception.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThread>

#include <exception>
#include <utility>

namespace ov {

OVInternalWidget::OVInternalWidget(SurfaceHost& host) : SurfaceInput(host) {
    askedSamples = qMax(format().samples(), 0);
    // A frame drawn ahead of the toolkit's paint must survive until it is
    // composed.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    // Also when the toolkit makes it anew for a new window, with no resize.
    connect(this, &QOpenGLWidget::resized, this, [this] {
        bufferSize = size();
        bufferRatio = devicePixelRatioF();
        shownFrame = false;
        drawnAhead = false;
        // A new ratio alone comes without a resize event.
        if (shape.threaded())
            publishFrame();
    });
    connect(
        this, &OVInternalWidget::frameHandedOver, this,
        [this] {
            updatePosted = false;
            handOverPaint = true;
            update();
        },
        Qt::QueuedConnection);
}

OVInternalWidget::~OVInternalWidget() = default;

void OVInternalWidget::makeContextCurrent() {
    if (shape.onRenderThread()) {
        if (renderContext)
            renderContext->makeCurrent(offscreen);
        return;
    }
    makeCurrent();
}

// Drawn outside the toolkit's paint of the window, into the framebuffer
// object that its next composition shows: a listener may delete the window
// from this frame, which it may not from inside that paint.
void OVInternalWidget::paintNow() {
    if (shape.threaded()) {
        if (shape.onRenderThread())
            drawFrame(false);
        else
            publishFrame();
        return;
    }
    // Wayland takes no frame before the compositor has configured the window,
    // and the toolkit would send one: it ends the connection. Mapped follows
    // the expose events as delivered; a shown window's exposed flag can still
    // be the one from before it was hidden. Hidden, as in a tab behind
    // another, the toolkit would paint nothing either.
    if (!created || !isVisible() || !window()->testAttribute(Qt::WA_Mapped))
        return;
    // Nor inside a callback of its own, as from an event loop turned there.
    if (host.holdFrame())
        return;
    QScopedValueRollback<bool> direct(swapDirect, true);
    // Its size first: reshape before the first frame at it. The toolkit makes
    // the buffer anew when the widget moves to a screen of another ratio, not
    // when its screen's ratio changes.
    if (resizeWaiting || devicePixelRatioF() != bufferRatio) {
        resizeWaiting = true;
        takeUpResize();
        return;
    }
    drawFrame(false);
}

// Every frame of this surface, on either thread, from either paint: its
// target bound, the reshape once per size, the clear, the listeners, and the
// frame handed on. insidePaint: the toolkit's paint of the window, which
// composes it.
void OVInternalWidget::drawFrame(bool reshape, bool insidePaint) {
    if (!beginFrame(reshape))
        return;
    if (reshape) {
        host.resizeGL();
        // A listener may have deleted the widget, and the context with it.
        if (released)
            return;
        // Cleared below is the surface, whatever the reshape bound.
        QOpenGLContext::currentContext()->functions()->glBindFramebuffer(GL_FRAMEBUFFER,
                                                                         defaultFramebuffer());
    }
    clearBuffer();
    endFrame(host.paintGL(), insidePaint);
}

// What differs between the threads: the GUI thread draws into the toolkit's
// buffer at the widget's size; the render thread into a buffer of its own
// context, at the shape the GUI thread published, and reshapes when that
// changed.
bool OVInternalWidget::beginFrame(bool& reshape) {
    if (!shape.onRenderThread()) {
        makeCurrent();
        return isContextCurrent();
    }
    const FrameShape::Shape& current = shape.take();
    if (!current.exposed || !renderContext || host.holdFrame())
        return false;
    if (!renderContext->makeCurrent(offscreen))
        return false;
    const QSize device = current.size * current.ratio;
    if (!renderBuffer || renderBuffer->size() != device) {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        format.setSamples(askedSamples);
        renderBuffer = std::make_unique<QOpenGLFramebufferObject>(device, format);
        renderBuffer->bind();
        GLint got = 0;
        renderContext->functions()->glGetIntegerv(GL_SAMPLES, &got);
        renderBufferSamples = got;
    }
    renderBuffer->bind();
    // The reshape dedups sizes of its own.
    if (!threadSized || current.size != drawnSize || current.ratio != drawnRatio) {
        threadSized = true;
        drawnSize = current.size;
        drawnRatio = current.ratio;
        reshape = true;
    }
    return true;
}

// The GUI thread's frame is composed at the toolkit's next paint, or by the
// paint under way; the render thread's is handed over to the GUI thread.
void OVInternalWidget::endFrame(bool drawn, bool insidePaint) {
    if (!shape.onRenderThread()) {
        shownFrame = true;
        if (!insidePaint) {
            drawnAhead = true;
            update();
        }
        if (drawn && !released)
            announceFrame();
        return;
    }
    const FrameShape::Shape& current = shape.frame();
    const QSize device = current.size * current.ratio;
    if (drawn && grabbed)
        *grabbed = readFramebuffer(renderBuffer->handle(), device, current.ratio);
    // A grab that drew nothing, as once rendering has stopped, leaves the
    // last frame shown, as the toolkit's grab does without the thread.
    if (!drawn && grabbing)
        return;
    handOver.finishFrame(renderBuffer->handle(), device);
    if (!updatePosted.exchange(true))
        Q_EMIT frameHandedOver();
    if (drawn)
        host.frameSwapped();
}

void OVInternalWidget::announceFrame() {
    if (swapDirect)
        host.frameSwapped();
    else
        host.frameSwappedAfterPaint();
}

// The toolkit resizes inside its layout of the window, which a listener's
// create or reshape may delete: a new size is taken up at the next turn, by an
// earlier frame, or by a grab. An empty size only hides the surface; the first
// one makes the context at once, inside show() where a failure of its check
// belongs.
void OVInternalWidget::resizeEvent(QResizeEvent* event) {
    if (shape.threaded()) {
        QOpenGLWidget::resizeEvent(event);
        publishFrame();
        return;
    }
    if (event->size().isEmpty() || !created || !context())
        QOpenGLWidget::resizeEvent(event);
    else
        waitForResize();
}

void OVInternalWidget::waitForResize() {
    if (resizeWaiting)
        return;
    resizeWaiting = true;
    QMetaObject::invokeMethod(
        this, [this] { takeUpResize(); }, Qt::QueuedConnection);
}

void OVInternalWidget::takeUpResize(bool insidePaint) {
    // Inside a callback, the size waits for the frame after it.
    if (!resizeWaiting || host.holdFrame())
        return;
    resizeWaiting = false;
    QScopedValueRollback<bool> direct(swapDirect, !insidePaint);
    if (size() == bufferSize && devicePixelRatioF() == bufferRatio) {
        // Made at this size already, as at the first show: the toolkit would
        // make it anew and go on composing the old one.
        drawFrame(true);
        return;
    }
    // The toolkit makes the framebuffer object anew, then resizes and paints.
    QScopedValueRollback<bool> ours(takingUpResize, true);
    QResizeEvent resized(size(), size());
    QOpenGLWidget::resizeEvent(&resized);
    update();
}

void OVInternalWidget::takeKeyboardFocus() {
    setFocus(Qt::MouseFocusReason);
}

QWidget* OVInternalWidget::widget() {
    return this;
}

// The render thread reads the shape its frame is drawn at.
QSize OVInternalWidget::pixelSize() const {
    return shape.size(size());
}

QSize OVInternalWidget::devicePixelSize() const {
    return shape.size(size()) * shape.ratio(devicePixelRatioF());
}

double OVInternalWidget::pixelRatio() const {
    return shape.ratio(devicePixelRatioF());
}

unsigned OVInternalWidget::defaultFramebuffer() const {
    if (shape.onRenderThread())
        return renderBuffer ? renderBuffer->handle() : 0;
    return defaultFramebufferObject();
}

bool OVInternalWidget::isContextCurrent() const {
    if (shape.onRenderThread())
        return renderContext && QOpenGLContext::currentContext() == renderContext;
    return context() && QOpenGLContext::currentContext() == context();
}

QOpenGLContext* OVInternalWidget::glContext() const {
    return context();
}

// From the first context on: a context the toolkit makes anew after a move
// to another window takes the same format.
bool OVInternalWidget::isCreated() const {
    return created;
}

void OVInternalWidget::requestFormat(const QSurfaceFormat& format) {
    setFormat(format);
    askedSamples = qMax(format.samples(), 0);
}

QSurfaceFormat OVInternalWidget::obtainedFormat() const {
    if (!context())
        return format();
    QSurfaceFormat got = context()->format();
    // Threaded, what the listeners draw into is the render thread's buffer.
    const int drawnSamples = shape.threaded() ? renderBufferSamples.load() : -1;
    got.setSamples(drawnSamples >= 0 ? drawnSamples : samples);
    got.setDepthBufferSize(depthBits);
    got.setStencilBufferSize(stencilBits);
    return got;
}

// What the toolkit's own grab would give, without a frame of its own where
// one is held, and without its samples' resolve, which the scissor test that a
// listener left on would clip.
QImage OVInternalWidget::grabFramebuffer() {
    if (!created)
        return QImage();
    if (shape.threaded()) {
        // A frame of the render thread's, read there; the shape as it stands.
        if (!renderContext || host.announcingFrame())
            return QImage();
        QImage frame;
        drawForGrab(&frame);
        return frame;
    }
    if (!host.inCallbacks() && (resizeWaiting || !shownFrame)) {
        if (resizeWaiting)
            takeUpResize();
        else
            paintNow();
        if (released)
            return QImage();
    }
    if (!isContextCurrent())
        makeCurrent();
    if (!isContextCurrent())
        return QImage();
    return readFramebuffer(defaultFramebufferObject(), size() * devicePixelRatioF(),
                           devicePixelRatioF());
}

void OVInternalWidget::release(bool windowGoing) {
    released = true;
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
    // Pointer moves are reported without a button held.
    setMouseTracking(true);
    if (shape.threaded()) {
        makeRenderContext();
        publishFrame();
        return;
    }
    makeCurrent();
    host.initializeGL();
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
    // The render thread reshapes at the size of its next frame.
    if (shape.threaded())
        return;
    if (takingUpResize)
        host.resizeGL();
    else
        waitForResize();
}

void OVInternalWidget::paintGL() {
    if (shape.threaded()) {
        // The toolkit's grab of the window: a frame of its own, as
        // grabFramebuffer() draws, at the size the grab has just taken up.
        if (!inPaintEvent && renderContext && !host.announcingFrame()) {
            // Not through the toolkit's grab: out of the event loop, as a
            // listener's exception of any other frame.
            try {
                drawForGrab(nullptr);
            } catch (...) {
                host.frameFailed(std::current_exception());
            }
        }
        if (!handOver.show(defaultFramebufferObject(), size() * devicePixelRatioF()))
            clearBuffer();
        // Any other paint of the window, the toolkit's or the host's, asks
        // for a frame, as it draws one without the thread; a grab draws its
        // own.
        if (!shape.lastPublished().exposed)
            publishFrame();
        else if (inPaintEvent && !std::exchange(handOverPaint, false))
            shape.request();
        return;
    }
    // The frame is in the framebuffer object already. A frame for a size
    // still waiting would come before its reshape. While frames are driven,
    // a paint the toolkit makes on its own, as for an expose, shows the last
    // one: the next comes outside its paint. So does the toolkit's grab.
    const bool grab = !inPaintEvent;
    if (drawnAhead || resizeWaiting || (shownFrame && (grab || host.framesDriven()))) {
        drawnAhead = false;
        return;
    }
    // As for a grab inside a callback.
    if (host.holdFrame())
        return;
    drawFrame(false, true);
}

// Every frame draws the whole surface, and the buffer is cleared first, as the
// toolkit's own GL widget does: a buffer whose contents are kept from the last
// frame costs the software driver about a tenth of a frame.
void OVInternalWidget::clearBuffer() {
    QOpenGLContext::currentContext()->functions()->glClear(
        GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// A resize under way when the widget went ends in a paint of a surface that
// has left its window, and with it its framebuffer object. While a size
// waits, the toolkit's paint would tie the window's composition to the old
// framebuffer object for good; without it the window shows the last frame.
//
// Inside the host's callbacks, as when one turns the event loop, the
// toolkit's paint would bind its buffer under the listener; the window shows
// what the buffer holds, and a frame the paint would have drawn comes once
// the callbacks have returned.
void OVInternalWidget::paintEvent(QPaintEvent* event) {
    if (released || resizeWaiting)
        return;
    // The render thread's frames need nothing of the GUI thread's callbacks.
    if (shape.threaded()) {
        QScopedValueRollback<bool> inPaint(inPaintEvent, true);
        QOpenGLWidget::paintEvent(event);
        return;
    }
    const bool composeOnly = drawnAhead || (shownFrame && host.framesDriven());
    if (composeOnly ? host.inCallbacks() : host.holdFrame())
        return;
    QScopedValueRollback<bool> inPaint(inPaintEvent, true);
    QOpenGLWidget::paintEvent(event);
}

bool OVInternalWidget::event(QEvent* event) {
    // Tab is a key of the view's, as on the native kind, not a move of the
    // focus as QWidget::event() makes it.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isTabKey(*key)) {
            keyPressEvent(key);
            return true;
        }
    }
    if (shape.threaded() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        const bool handled = QOpenGLWidget::event(event);
        publishFrame();
        return handled;
    }
    if (event->type() == QEvent::ParentChange) {
        if (watchedParent)
            watchedParent->removeEventFilter(this);
        watchedParent = parentWidget();
        if (watchedParent)
            watchedParent->installEventFilter(this);
    }
    return QOpenGLWidget::event(event);
}

// QWidget::grab() and render() paint the parent and then read this surface's
// buffer without a paint of it: a size still waiting is taken up there, unless
// a listener's callback is under way (it may be a listener's own grab). A
// paint on screen leaves it to the next turn, since the toolkit has listed
// the buffers to compose by then.
bool OVInternalWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedParent && event->type() == QEvent::Paint && resizeWaiting && !released &&
        !host.inCallbacks() && paintsOffScreen(*watchedParent))
        takeUpResize(true);
    return QOpenGLWidget::eventFilter(watched, event);
}

void OVInternalWidget::setThreaded(FrameThread* frameObject, std::function<void()> request) {
    shape.setThread(frameObject, std::move(request));
}

// Inside the toolkit's initializeGL, its context current. The first is made
// and checked on the GUI thread, as the context check throws from show()
// there, then moved. The toolkit makes its context anew in another window, in
// that window's share group: the render context follows it there, set up on
// the render thread, which may be drawing with the old one meanwhile.
void OVInternalWidget::makeRenderContext() {
    handOver.guiContextChanged();
    if (!offscreen) {
        offscreen = makeOffscreenSurface(screen(), context()->format(), this);
    }
    auto* made = new QOpenGLContext;
    made->setFormat(format());
    made->setShareContext(context());
    const bool createdOk = made->create();
    if (renderContext) {
        made->moveToThread(shape.frames()->thread());
        const auto back = qScopeGuard([this] { makeCurrent(); });
        shape.frames()->run([this, made, createdOk] {
            deleteRenderContext();
            renderContext = made;
            if (!createdOk || !renderContext->makeCurrent(offscreen))
                throw Exception("no OpenGL context for the render thread", 3);
            host.initializeGL();
        });
        return;
    }
    renderContext = made;
    const auto moved = qScopeGuard([this] {
        renderContext->doneCurrent();
        renderContext->moveToThread(shape.frames()->thread());
        makeCurrent();
    });
    if (!createdOk || !renderContext->makeCurrent(offscreen))
        throw Exception("no OpenGL context for the render thread", 3);
    host.initializeGL();
}

// The last frame is over: nothing reaches the render thread's objects again.
void OVInternalWidget::endFrames() {
    deleteRenderContext();
    shape.endThread();
}

void OVInternalWidget::deleteRenderContext() {
    if (renderContext) {
        // Without the context its names would mean nothing in the next
        // one's group: they are left to the driver.
        if (renderContext->makeCurrent(offscreen))
            handOver.releaseRender();
        else
            handOver.forget();
        renderBuffer.reset();
        renderContext->doneCurrent();
        delete renderContext;
        renderContext = nullptr;
    }
    threadSized = false;
}

void OVInternalWidget::publishFrame(bool request) {
    // As without the thread: from the window's first mapping on, which the
    // toolkit's first paint of the surface follows.
    const bool exposed = created && renderContext && !released && isVisible() &&
                         window()->testAttribute(Qt::WA_Mapped) && !size().isEmpty();
    shape.publish([&](FrameShape::Shape& published) {
        published.exposed = exposed;
        published.size = size();
        published.ratio = devicePixelRatioF();
    });
    // A window that is shown but not yet mapped, as a dock just floated, tells
    // the widget nothing when it is: the toolkit paints what is due at its
    // first exposure, and the paint publishes again.
    if (!exposed && created && renderContext && !released && isVisible() && !size().isEmpty())
        update();
    if (request)
        shape.request();
}

void OVInternalWidget::drawForGrab(QImage* image) {
    publishFrame(false);
    shape.frames()->run([this, image] {
        // Also when a listener throws out of the frame.
        const QScopedValueRollback<QImage*> reading(grabbed, image);
        const QScopedValueRollback<bool> forGrab(grabbing, true);
        drawFrame(false);
    });
}

} // namespace ov
