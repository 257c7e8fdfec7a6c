#include "ov/widget/surface/OVNativeSurface.h"

#include "ov/widget/thread/FrameThread.h"
#include "ov/widget/gl/FramebufferRead.h"
#include "ov/widget/surface/GrabCover.h"
#include "ov/widget/surface/PaintTarget.h"
#include "ov/widget/surface/ShareContext.h"
#include "ov/widget/surface/WindowSystem.h"

#include <ov/engine/Exception.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QWidget>

#ifdef OV_WINDOW_CONTAINER_HOOKS
#include <private/qwindowcontainer_p.h>
#endif

#include <exception>
#include <mutex>

namespace ov {

OVNativeSurface::OVNativeSurface(SurfaceHost& host)
    : SurfaceInput(host), onWayland(ov::onWayland()) {
    setSurfaceType(QWindow::OpenGLSurface);
    requestFormat(QSurfaceFormat::defaultFormat());
    // The pointer falls through to the container, so that the window's
    // widgets deliver it as over any widget: the owner's cursor, tooltips,
    // hover, context menus and drops. The keyboard stays with the top-level,
    // where the container is the focus widget.
    setFlags(flags() | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    container = QWidget::createWindowContainer(this);
    container->setMouseTracking(true);
    // The container would take drops for this window; the owner's
    // acceptDrops decides instead.
    container->setAcceptDrops(false);
    container->installEventFilter(this);
}

OVNativeSurface::~OVNativeSurface() {
    if (context)
        context->doneCurrent();
}

void OVNativeSurface::makeContextCurrent() {
    if (!context || context->makeCurrent(this))
        return;
    // A top-level window that is being torn down has destroyed this window's
    // surface first; the context, which holds the listeners' objects, lives on.
    makeOffscreenCurrent();
}

bool OVNativeSurface::makeOffscreenCurrent() {
    if (!offscreen) {
        // Made on the GUI thread only, before any frame of the render thread.
        if (shape.onRenderThread())
            return false;
        offscreen = makeOffscreenSurface(context->screen(), context->format(), this);
    }
    return offscreen->isValid() && context->makeCurrent(offscreen);
}

// Inside show(), as the widget surface makes its context, so that a failed
// check throws from there on both kinds and format() tells what the context
// got from then on; the window is not exposed yet, so the check runs on an
// offscreen surface. Wayland has none: there it would be a hidden window of
// its own for every view, which the toolkit's Wayland client does not
// survive being made and dropped beside a view's window, so the context is
// made at the first expose there. Tried once, like the widget surface: a
// context that fails the check stays unused rather than raising on every
// frame.
// A threaded view's context then moves to the render thread, which draws
// with it from the first frame on.
void OVNativeSurface::makeContext(bool onWindow) {
    context = new QOpenGLContext(shape.threaded() ? nullptr : this);
    // Moved even when the check fails: the render thread deletes it.
    const auto moved = qScopeGuard([this] {
        if (!shape.threaded())
            return;
        {
            const std::lock_guard<std::mutex> lock(shape.lock);
            obtained = context->format();
        }
        context->doneCurrent();
        context->moveToThread(shape.frames()->thread());
    });
    context->setFormat(requestedFormat());
    context->setShareContext(shareContextFor(*container, host));
    if (!context->create() || !(onWindow ? context->makeCurrent(this) : makeOffscreenCurrent()))
        throw Exception("no OpenGL context for the native surface", 3);
    host.initializeGL();
}

// The container holds the keyboard: the top-level keeps it, and this window
// never takes it.
void OVNativeSurface::takeKeyboardFocus() {
    container->setFocus(Qt::MouseFocusReason);
}

QWidget* OVNativeSurface::widget() {
    return container;
}

// The render thread reads the shape its frame was drawn at.
QSize OVNativeSurface::pixelSize() const {
    return shape.size(size());
}

QSize OVNativeSurface::devicePixelSize() const {
    return shape.size(size()) * shape.ratio(devicePixelRatio());
}

double OVNativeSurface::pixelRatio() const {
    return shape.ratio(devicePixelRatio());
}

unsigned OVNativeSurface::defaultFramebuffer() const {
    return context ? context->defaultFramebufferObject() : 0;
}

bool OVNativeSurface::isContextCurrent() const {
    return context && QOpenGLContext::currentContext() == context;
}

// A threaded surface's context is current on the render thread: a view made
// on the GUI thread may share with it all the same, since only its first
// showing and its end, both waited for there, set it.
QOpenGLContext* OVNativeSurface::glContext() const {
    return context;
}

// The window system gives a window its pixel format when it makes it.
bool OVNativeSurface::isCreated() const {
    return handle() != nullptr;
}

void OVNativeSurface::requestFormat(const QSurfaceFormat& format) {
    // The widget surface always draws with a depth and a stencil buffer; a
    // window asks for them, or the depth test the check enables has nothing.
    QSurfaceFormat withBuffers = format;
    withBuffers.setDepthBufferSize(qMax(format.depthBufferSize(), 24));
    withBuffers.setStencilBufferSize(qMax(format.stencilBufferSize(), 8));
    setFormat(withBuffers);
}

QSurfaceFormat OVNativeSurface::obtainedFormat() const {
    if (shape.threaded() || framesEnded) {
        // The render thread makes the context and says what it got.
        const std::lock_guard<std::mutex> lock(shape.lock);
        return obtained ? *obtained : requestedFormat();
    }
    return context ? context->format() : requestedFormat();
}

// The back buffer is undefined after a swap, and a copy of every frame would
// cost each frame: a grab draws a frame of its own instead and reads it before
// its swap. Inside a callback, where a frame is under way already, it reads
// what has been drawn so far. A slot of frameSwapped that grabbed so would
// draw frames without end.
QImage OVNativeSurface::grabFramebuffer() {
    if (!context || host.announcingFrame())
        return QImage();
    if (shape.threaded()) {
        // A frame of the render thread's, read there before its swap.
        QImage frame;
        shape.frames()->run([this, &frame] {
            // Also when a listener throws out of the frame.
            const QScopedValueRollback<QImage*> reading(grabbed, &frame);
            drawFrame();
        });
        return frame;
    }
    if (host.inCallbacks()) {
        if (!isContextCurrent())
            return QImage();
        return readFramebuffer(context->defaultFramebufferObject(), devicePixelSize(),
                               devicePixelRatio());
    }
    QImage frame;
    const QScopedValueRollback<QImage*> reading(grabbed, &frame);
    paintNow();
    return frame;
}

void OVNativeSurface::release(bool) {
    released = true;
    container->hide();
    container->setParent(nullptr);
    container->deleteLater();
}

bool OVNativeSurface::event(QEvent* event) {
    if (event->type() == QEvent::PlatformSurface) {
        // The frames let go of the window before its native surface goes,
        // and draw nothing until it is back.
        const bool gone = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                          QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed;
        shape.publish([gone](FrameShape::Shape& published) { published.surfaceGone = gone; });
        if (gone && shape.threaded())
            shape.frames()->run([this] {
                if (context)
                    context->doneCurrent();
            });
    }
    if (event->type() == QEvent::UpdateRequest) {
        paintNow();
        return true;
    }
    if (event->type() == QEvent::Show) {
        const QWindow* top = container->window()->windowHandle();
        shownBeforeTopLevel = !top || !top->isExposed();
        if (!context && !onWayland)
            makeContext(false);
    }
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceCreated)
        watchParent();
    return QWindow::event(event);
}

void OVNativeSurface::exposeEvent(QExposeEvent*) {
    // Moved into another window, this one keeps its surface: no new one tells
    // of its new parent.
    watchParent();
    paintNow();
}

void OVNativeSurface::resizeEvent(QResizeEvent*) {
    ++publishedResizes;
    paintNow();
}

void OVNativeSurface::setThreaded(FrameThread* frameObject, std::function<void()> request) {
    shape.setThread(frameObject, std::move(request));
}

void OVNativeSurface::endFrames() {
    framesEnded = true;
    shape.endThread();
    if (!context)
        return;
    context->doneCurrent();
    delete context;
    context = nullptr;
}

// Every frame goes the same way, with the render thread or without: the GUI
// thread publishes the window's shape, and the frame is drawn at that shape,
// at once or on the render thread.
void OVNativeSurface::paintNow() {
    if (framesEnded)
        return;
    if (shape.onRenderThread()) {
        drawFrame();
        return;
    }
    if (!publishFrame())
        return;
    if (shape.threaded())
        shape.request();
    else
        drawFrame();
}

// False where no frame is due. The render thread is told of a window that is
// not exposed, and draws nothing then.
bool OVNativeSurface::publishFrame() {
    if (released)
        return false;
    // Like the widget surface, which the toolkit neither makes nor paints
    // while it is empty. The container keeps this window at 1 x 1 then.
    const bool exposed = isExposed() && !container->size().isEmpty();
    // Nor inside a callback of its own, as from an event loop turned there.
    if (!shape.threaded() && (!exposed || host.holdFrame()))
        return false;
    // When its screen goes, the toolkit keeps the window's device size and
    // gives it the ratio of another screen, while the container keeps its size.
    // The frame waits for the resize event.
    if (exposed && size() != container->size()) {
        resize(container->size());
        return false;
    }
    takeUpContext(exposed);
    shape.publish([&](FrameShape::Shape& published) {
        published.exposed = exposed;
        published.size = size();
        published.ratio = devicePixelRatio();
        published.resizes = publishedResizes;
    });
    return true;
}

// A view of the window made its context after this one's check in show(), so
// this one is made again in that view's group, before any listener has seen
// it. Where there is no offscreen surface, as on Wayland, the first expose
// makes it.
void OVNativeSurface::takeUpContext(bool exposed) {
    if (shape.threaded() && !offscreen)
        offscreen = makeOffscreenSurface(screen(), requestedFormat(), this);
    if (!exposed || exposedFramePublished)
        return;
    if (!context) {
        makeContext(true);
        exposedFramePublished = true;
        return;
    }
    exposedFramePublished = true;
    if (!contextOutsideGroup(*container, context, host))
        return;
    // The render thread draws nothing, nor reads the context, before it is
    // told of the exposure.
    shape.run([this] {
        context->doneCurrent();
        delete context;
        context = nullptr;
    });
    makeContext(!shape.threaded());
}

// On either thread, at the shape published for it.
void OVNativeSurface::drawFrame() {
    const FrameShape::Shape& current = shape.take();
    if (!current.exposed || current.surfaceGone || !context || host.holdFrame())
        return;
    // Mesa's software driver on Wayland goes on drawing at the old size into
    // the buffer of a window resized since the last frame, past its end when
    // it shrank, unless the window is bound anew.
    if (current.size != boundSize)
        context->doneCurrent();
    if (!context->makeCurrent(this))
        return;
    boundSize = current.size;
    if (!sized || current.resizes != drawnResizes) {
        sized = true;
        drawnResizes = current.resizes;
        host.resizeGL();
    }
    const bool drawn = host.paintGL();
    // A listener may have deleted the widget, and so released this window.
    if (released)
        return;
    if (drawn && grabbed)
        *grabbed = readFramebuffer(context->defaultFramebufferObject(),
                                   current.size * current.ratio, current.ratio);
    context->swapBuffers(this);
    // The render thread's frames are announced at the GUI thread's next turn
    // anyway.
    if (drawn && !shape.threaded() && inGrabPaint)
        host.frameSwappedAfterPaint();
    else if (drawn)
        host.frameSwapped();
}

bool OVNativeSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedParent && event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed &&
        parent() == watchedParent)
        leaveParentGoing();
    if (watched == watchedParent && event->type() == QEvent::Expose && showWithParent &&
        watchedParent->isExposed()) {
        showWithParent = false;
        setVisible(container->isVisible());
    }
    if (watched == container) {
        switch (event->type()) {
        case QEvent::KeyPress:
            host.inputKeyPress(*static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::KeyRelease:
            host.inputKeyRelease(*static_cast<QKeyEvent*>(event));
            return true;
        // Not on to the container, which would hand the keyboard to this
        // window.
        case QEvent::FocusIn:
            host.inputFocusChange(*static_cast<QFocusEvent*>(event));
            return true;
        case QEvent::FocusOut:
            host.inputFocusLost();
            host.inputFocusChange(*static_cast<QFocusEvent*>(event));
            return true;
        // The pointer's events reach the container and go on to the owner;
        // a click takes the keyboard first, as on the widget surface.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (released)
                return true;
            host.inputClicked();
            // A slot of the focus change may have deleted the owner.
            return released;
        // Up the owner's parents as on the widget surface: the toolkit's own
        // way would take one that a filter of the owner consumed further up
        // (Qt 5 leaves it ignored).
        case QEvent::Wheel:
            if (!released)
                host.inputWheel(*static_cast<QWheelEvent*>(event));
            event->accept();
            return true;
        case QEvent::Paint:
            exposeUnderParent();
            if (paintsOffScreen(*container)) {
                paintGrab();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWindow::eventFilter(watched, event);
}

// A Wayland child window is shown as a subsurface; when it is shown before
// its top-level has been configured, the toolkit gives it no expose until its
// size changes. The container is painted once the top-level is exposed: a
// child still waiting then is shown again, which exposes it. Not one shown
// under an exposed top-level: its expose is only still queued when the
// container is painted, and shown again it would trade its surface and first
// frame for a new subsurface, which the compositor places only at the
// top-level's next commit.
void OVNativeSurface::exposeUnderParent() {
    if (!shownBeforeTopLevel || isExposed() || !isVisible() || !onWayland)
        return;
    setVisible(false);
    setVisible(true);
}

void OVNativeSurface::paintGrab() {
    QScopedValueRollback<bool> inPaint(inGrabPaint, true);
    QImage frame;
    // Not through the toolkit's grab: out of the event loop, as a listener's
    // exception of any other frame.
    try {
        frame = grabFramebuffer();
    } catch (...) {
        host.frameFailed(std::current_exception());
        return;
    }
    if (frame.isNull())
        return;
    QPainter painter(container);
    painter.drawImage(container->rect(), frame);
    GrabCover::cover(*container, frame);
}

void OVNativeSurface::watchParent() {
#ifdef OV_WINDOW_CONTAINER_HOOKS
    QWindow* current = parent();
    if (current == watchedParent)
        return;
    if (watchedParent)
        watchedParent->removeEventFilter(this);
    watchedParent = current;
    if (current)
        current->installEventFilter(this);
#endif
}

// The window this one is in is being destroyed, and this one is still in it:
// the toolkit is making it anew without telling the container (Qt 6 does, to
// compose the first GL widget of a shown window), and would delete this
// window with the old one. The container is told what it is told when its
// top-level goes otherwise: it keeps this window aside, and puts it into the
// new one once that is made. The context stays; it draws to the new surface.
void OVNativeSurface::leaveParentGoing() {
#ifdef OV_WINDOW_CONTAINER_HOOKS
    watchedParent->removeEventFilter(this);
    watchedParent = nullptr;
    QWindowContainer::toplevelAboutToBeDestroyed(container);
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Unless the container has been shown since, which puts it back,
            // or its window is not made again yet, when its next show does.
            if (!container->window()->windowHandle() || (parent() && parent()->handle()))
                return;
            QWindowContainer::parentWasChanged(container);
            if (!container->isVisible())
                return;
            // A Wayland child shown under a top-level that is not configured
            // yet waits for an expose that does not come.
            if (parent()->isExposed()) {
                setVisible(true);
            } else {
                showWithParent = true;
                watchParent();
            }
        },
        Qt::QueuedConnection);
#endif
}

} // namespace ov
