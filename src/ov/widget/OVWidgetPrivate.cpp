#include "OVWidgetPrivate.h"

#include "FrameDriver.h"
#include "GLContextCheck.h"
#include "MonotonicClock.h"
#include "OVInternalWidget.h"
#include "OVNativeSurface.h"
#include "WaylandPointerLock.h"

#include <ov/widget/OVWidget.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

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
      surface(makeSurface(*this, nativeWindow)),
      pointerWarps(!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))),
      nativeWindow(nativeWindow) {
    cycle.setBeforeCallback([this] { prepareCallback(); });
}

void OVWidgetPrivate::renderEvery(int intervalMilliseconds, float seconds) {
    const bool driven = renderInterval >= 0;
    renderInterval = intervalMilliseconds;
    renderSeconds = seconds;
    if (driven || renderInterval >= 0)
        drive();
}

void OVWidgetPrivate::setExactPacing(bool exact) {
    if (exact == exactPacing)
        return;
    exactPacing = exact;
    if (renderInterval >= 0)
        drive();
}

void OVWidgetPrivate::drive() {
    exactPeriod = 0;
    if (renderInterval < 0) {
        FrameDriver::current().stop(*this);
        return;
    }
    // 0 is as fast as the loop allows, paced or not.
    if (exactPacing)
        exactPeriod = std::llround(static_cast<double>(renderSeconds) * 1e9);
    if (exactPeriod > 0)
        FrameDriver::current().startExact(*this, exactPeriod);
    else
        FrameDriver::current().start(*this, renderInterval);
}

void OVWidgetPrivate::requestFrame() {
    // Requests are coalesced until the frame; a stopped cycle paints nothing.
    if (!cycle.isRendering())
        return;
    if (nativeWindow) {
        surface->requestPaint();
        return;
    }
    // Drawn outside the toolkit's paint of the window, as a driven frame is.
    if (frameRequested)
        return;
    frameRequested = true;
    QMetaObject::invokeMethod(
        &owner,
        [this] {
            frameRequested = false;
            if (cycle.isRendering())
                paintFromTimer();
        },
        Qt::QueuedConnection);
}

// Each surface draws its frame at once, outside the toolkit's paint; a widget
// surface then asks for the composition of its window, which the toolkit
// makes once for every surface of the window due at this turn.
void OVWidgetPrivate::frameDue() {
    paintFromTimer();
}

OVWidgetPrivate::~OVWidgetPrivate() {
    renderEvery(-1);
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

bool OVWidgetPrivate::paintGL() {
    if (!contextReady || isEmpty())
        return false;
    bool drawn = false;
    {
        QScopedValueRollback<bool> inPaint(painting, true);
        // Sticky releases wait for the end of a frame's callbacks.
        input.frameStarted();
        const auto frameEnd = qScopeGuard([this] { input.frameEnded(); });
        QScopedValueRollback<int> call(surfaceCalls, surfaceCalls + 1);
        drawn = cycle.paint();
    }
    if (exactPeriod > 0)
        FrameDriver::current().frameDoneExact(exactPeriod);
    else if (renderInterval >= 0)
        FrameDriver::current().frameDone(renderInterval);
    return drawn;
}

void OVWidgetPrivate::frameSwapped() {
    if (orphaned)
        return;
    QScopedValueRollback<int> call(surfaceCalls, surfaceCalls + 1);
    QScopedValueRollback<int> slot(announcing, announcing + 1);
    Q_EMIT owner.frameSwapped();
}

// Only frames that the toolkit paints itself come here, never those of the
// frame loop, so the posted call costs nothing on the steady path.
void OVWidgetPrivate::frameSwappedAfterPaint() {
    if (orphaned || swapsAfterPaint++ > 0)
        return;
    QMetaObject::invokeMethod(
        &owner,
        [this] {
            // A slot may delete the owner, and this state with it.
            for (int pending = std::exchange(swapsAfterPaint, 0); pending > 0; --pending) {
                QPointer<OVWidget> alive(&owner);
                frameSwapped();
                if (!alive)
                    return;
            }
        },
        Qt::QueuedConnection);
}

bool OVWidgetPrivate::inCallbacks() const {
    return cycle.isInCallbacks();
}

bool OVWidgetPrivate::announcingFrame() const {
    return announcing > 0;
}

bool OVWidgetPrivate::framesDriven() const {
    return renderInterval >= 0 && cycle.isRendering();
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
    renderEvery(-1);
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
