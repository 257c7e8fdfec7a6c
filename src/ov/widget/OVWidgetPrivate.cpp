#include "OVWidgetPrivate.h"

#include "GLContextCheck.h"
#include "MonotonicClock.h"
#include "OVInternalWidget.h"
#include "OVNativeSurface.h"
#include "WaylandPointerLock.h"

#include <ov/widget/OVWidget.h>

#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QWindow>

#include <algorithm>
#include <cstdint>

namespace ov {

namespace {

RenderSurface* makeSurface(SurfaceHost& host, bool nativeWindow) {
    if (nativeWindow)
        return new OVNativeSurface(host);
    return new OVInternalWidget(host);
}

} // namespace

OVWidgetPrivate::OVWidgetPrivate(OVWidget& owner, bool nativeWindow)
    : owner(owner), cycle(
                        owner, [this] { emitFinished(); }, &monotonicMilliseconds),
      surface(makeSurface(*this, nativeWindow)),
      pointerWarps(!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    // Coarse timers over 20 ms fire up to 5% early (33 ms gave 32.0), which
    // would not keep the interval renderPeriodically() computed; the precise
    // one costs no more CPU.
    renderTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&renderTimer, &QTimer::timeout, surface->widget(),
                     [this] { surface->paintNow(); });
}

OVWidgetPrivate::~OVWidgetPrivate() = default;

OVWidgetPrivate& OVWidgetPrivate::of(OVWidget& widget) {
    return *widget.d;
}

const OVWidgetPrivate& OVWidgetPrivate::of(const OVWidget& widget) {
    return *widget.d;
}

void OVWidgetPrivate::initializeGL() {
    // A context that the toolkit recreates is checked again.
    contextReady = false;
    prepareGLContext();
    contextReady = true;
    surface->widget()->setFocus();
}

void OVWidgetPrivate::resizeGL() {
    if (contextReady)
        cycle.resize();
}

void OVWidgetPrivate::paintGL() {
    if (!contextReady)
        return;
    QScopedValueRollback<bool> inPaint(painting, true);
    cycle.paint();
}

void OVWidgetPrivate::inputKeyPress(const QKeyEvent& event) {
    input.keyPress(event);
}

void OVWidgetPrivate::inputKeyRelease(const QKeyEvent& event) {
    input.keyRelease(event);
}

void OVWidgetPrivate::inputMousePress(const QMouseEvent& event, int surfaceHeight) {
    // A click makes the surface the keyboard's target, as the focus policy
    // of a GL child does not.
    surface->widget()->setFocus();
    input.mousePress(event, surfaceHeight);
}

void OVWidgetPrivate::inputMouseRelease(const QMouseEvent& event, int surfaceHeight) {
    input.mouseRelease(event, surfaceHeight);
}

void OVWidgetPrivate::inputMouseMove(const QMouseEvent& event, int surfaceHeight) {
    input.mouseMove(event, surfaceHeight);
}

void OVWidgetPrivate::inputWheel(const QWheelEvent& event) {
    Q_EMIT owner.wheelRotates(InputState::wheelDegrees(event));
}

void OVWidgetPrivate::inputFocusLost() {
    input.focusLost();
}

void OVWidgetPrivate::makeContextCurrent() {
    if (contextReady && !cycle.isInCallbacks())
        surface->makeContextCurrent();
}

void OVWidgetPrivate::followPointer(double now, int x, int y) {
    lookTarget = QPoint(x, y);
    if (cursorHidden) {
        if (!pointerLockTried) {
            pointerLockTried = true;
            pointerLock = WaylandPointerLock::create();
        }
        if (pointerLock)
            if (QWindow* window = pointerWindow())
                pointerLock->lock(*window);
    }
    if (pointerLock && pointerLock->isLocked()) {
        // Relative motion is y down; the displacement is y up.
        const QPointF motion = pointerLock->takeMotion();
        if (!warp.move(now, float(motion.x()), float(-motion.y())))
            pointerLock->keepMotion(motion);
        return;
    }
    warp.follow(now, input.getMouseX(), input.getMouseY());
}

void OVWidgetPrivate::releasePointer() {
    if (!pointerLock)
        return;
    // Top-left origin, kept on the widget: a hint off the surface is void.
    const std::int64_t right = std::max(owner.width() - 1, 0);
    const std::int64_t bottom = std::max(owner.height() - 1, 0);
    const QPoint local(int(std::clamp<std::int64_t>(lookTarget.x(), 0, right)),
                       int(std::clamp<std::int64_t>(bottom - lookTarget.y(), 0, bottom)));
    // The window's surface holds the frame the toolkit may draw around it.
    QWindow* window = pointerWindow();
    if (!window) {
        pointerLock->unlock(QPointF());
        return;
    }
    const QMargins frame = window->frameMargins();
    pointerLock->unlock(window->mapFromGlobal(owner.mapToGlobal(local)) +
                        QPointF(frame.left(), frame.top()));
}

// The top-level's surface, whichever the kind: a compositor locks the pointer
// only to the surface that has the keyboard, which a native child window's
// surface never has; the surfaces lie within the top-level all the same.
QWindow* OVWidgetPrivate::pointerWindow() const {
    return owner.window()->windowHandle();
}

void OVWidgetPrivate::emitFinished() {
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
