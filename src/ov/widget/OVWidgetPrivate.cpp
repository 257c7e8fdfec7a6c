#include "OVWidgetPrivate.h"

#include "GLContextCheck.h"
#include "MonotonicClock.h"
#include "OVInternalWidget.h"
#include "OVNativeSurface.h"

#include <ov/widget/OVWidget.h>

#include <QScopeGuard>
#include <QOpenGLContext>
#include <QScopedValueRollback>
#include <QThread>

#include <string>

#include <exception>

namespace ov {

namespace {

RenderSurface* makeSurface(SurfaceHost& host, bool nativeWindow) {
    if (nativeWindow)
        return new OVNativeSurface(host);
    return new OVInternalWidget(host);
}

// Whether a widget above this one is being destroyed: it takes each child out
// of its list before deleting it.
bool ancestorGoing(QObject& object) {
    for (QObject* child = &object; QObject* parent = child->parent(); child = parent)
        if (!parent->children().contains(child))
            return true;
    return false;
}

} // namespace

OVWidgetPrivate::OVWidgetPrivate(OVWidget& owner, bool nativeWindow)
    : owner(owner), cycle(
                        owner, [this] { emitFinished(); }, &monotonicMilliseconds),
      surface(makeSurface(*this, nativeWindow)) {
    // Coarse timers over 20 ms fire up to 5% early (33 ms gave 32.0), which
    // would not keep the interval renderPeriodically() computed; the precise
    // one costs no more CPU.
    renderTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&renderTimer, &QTimer::timeout, surface->widget(),
                     [this] { paintFromTimer(); });
    cycle.setBeforeCallback([this] { prepareCallback(); });
}

OVWidgetPrivate& OVWidgetPrivate::of(OVWidget& widget) {
    return *widget.d;
}

const OVWidgetPrivate& OVWidgetPrivate::of(const OVWidget& widget) {
    return *widget.d;
}

void OVWidgetPrivate::initializeGL() {
    if (orphaned)
        return;
    // A context that the toolkit recreates is checked again.
    contextReady = false;
    ++contextGeneration;
    prepareGLContext();
    contextReady = true;
    surface->widget()->setFocus();
}

void OVWidgetPrivate::resizeGL() {
    if (!contextReady)
        return;
    // The toolkit also resizes to the same size (a tab shown again, a new
    // context), and to nothing.
    const QSize size = surface->pixelSize();
    const QSize deviceSize = surface->devicePixelSize();
    if (isEmpty() || (size == reshapedSize && deviceSize == reshapedDeviceSize))
        return;
    reshapedSize = size;
    reshapedDeviceSize = deviceSize;
    QScopedValueRollback<int> call(surfaceCalls, surfaceCalls + 1);
    cycle.resize();
}

void OVWidgetPrivate::paintGL() {
    if (!contextReady || isEmpty())
        return;
    QScopedValueRollback<bool> inPaint(painting, true);
    // Sticky releases wait for the end of a frame's callbacks.
    input.frameStarted();
    const auto frameEnd = qScopeGuard([this] { input.frameEnded(); });
    QScopedValueRollback<int> call(surfaceCalls, surfaceCalls + 1);
    cycle.paint();
}

void OVWidgetPrivate::inputKeyPress(const QKeyEvent& event) {
    input.keyPress(event);
}

void OVWidgetPrivate::inputKeyRelease(const QKeyEvent& event) {
    input.keyRelease(event);
}

void OVWidgetPrivate::inputMousePress(const QMouseEvent& event, int surfaceHeight) {
    if (orphaned)
        return;
    // A click makes the surface the keyboard's target, as the focus policy
    // of a GL child does not.
    surface->takeKeyboardFocus();
    input.mousePress(event, surfaceHeight);
}

void OVWidgetPrivate::inputMouseRelease(const QMouseEvent& event, int surfaceHeight) {
    input.mouseRelease(event, surfaceHeight);
}

void OVWidgetPrivate::inputMouseMove(const QMouseEvent& event, int surfaceHeight) {
    input.mouseMove(event, surfaceHeight);
}

void OVWidgetPrivate::inputWheel(const QWheelEvent& event) {
    if (orphaned)
        return;
    QScopedValueRollback<int> call(surfaceCalls, surfaceCalls + 1);
    Q_EMIT owner.wheelRotates(InputState::wheelDegrees(event));
}

void OVWidgetPrivate::inputFocusLost() {
    input.focusLost();
}

void OVWidgetPrivate::makeContextCurrent() {
    if (cycle.isInCallbacks())
        return;
    if (contextReady) {
        surface->makeContextCurrent();
        if (surface->isContextCurrent())
            return;
    }
    // Listeners free their objects by name, which in another widget's context
    // would free that widget's objects.
    if (QOpenGLContext* current = QOpenGLContext::currentContext())
        current->doneCurrent();
}

void OVWidgetPrivate::requireOwnThread(const char* operation) const {
    if (QThread::currentThread() != owner.thread())
        throw Exception(
            std::string("OVWidget::") + operation + " must be called on the widget's thread", 3);
}

void OVWidgetPrivate::destroyOwner(std::unique_ptr<OVWidgetPrivate>& self) {
    const bool inside = surfaceCalls > 0 || cycle.isInCallbacks();
    renderTimer.stop();
    holdFinished = true;
    makeContextCurrent();
    cycle.shutdown();
    if (inside) {
        // The calls under way return into this state and the surface.
        orphaned = true;
        QObject::connect(surface->widget(), &QObject::destroyed, [this] { delete this; });
        surface->release(owner.isWindow() || ancestorGoing(owner));
        (void)self.release();
        return;
    }
    delete surface->widget();
    surface = nullptr;
    contextReady = false;
    // A window that is deleting its children has run its own destructor
    // already, so no slot may reach it. Otherwise the widget leaves its
    // window first, which the slot may then delete.
    if (finishHeld && !ancestorGoing(owner)) {
        if (owner.parentWidget())
            owner.setParent(nullptr);
        Q_EMIT owner.finishedRendering();
    }
}

// What the layout gave the surface: a native window is never smaller than
// 1 x 1.
bool OVWidgetPrivate::isEmpty() {
    return surface->widget()->size().isEmpty();
}

// Every callback starts as a frame of the toolkit's own GL widget does: drawing
// to the surface, over all of it.
void OVWidgetPrivate::prepareCallback() {
    if (!contextReady || !surface->isContextCurrent())
        return;
    const QSize deviceSize = surface->devicePixelSize();
    drawToSurface(surface->defaultFramebuffer(), deviceSize.width(), deviceSize.height());
}

void OVWidgetPrivate::paintFromTimer() {
    try {
        surface->paintNow();
    } catch (...) {
        // One that left through the timer's own event would keep the toolkit
        // from ever firing that timer again; it leaves the event loop from a
        // posted call instead, and the frames go on.
        QMetaObject::invokeMethod(
            &owner, [failure = std::current_exception()] { std::rethrow_exception(failure); },
            Qt::QueuedConnection);
    }
}

void OVWidgetPrivate::emitFinished() {
    input.framesEnded();
    if (holdFinished) {
        finishHeld = true;
        return;
    }
    // A host that closes its window on this signal would tear the window down
    // under the toolkit's paint of it; a stop carried out by a frame is
    // therefore announced once that paint has returned.
    if (painting)
        QMetaObject::invokeMethod(
            &owner, [this] { Q_EMIT owner.finishedRendering(); }, Qt::QueuedConnection);
    else
        Q_EMIT owner.finishedRendering();
}

} // namespace ov
