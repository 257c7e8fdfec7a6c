#include "OVWidgetPrivate.h"

#include "FrameDriver.h"
#include "GLContextCheck.h"
#include "MonotonicClock.h"
#include "OVInternalWidget.h"
#include "OVNativeSurface.h"

#include <ov/widget/OVWidget.h>

#include <QScopedValueRollback>

#include <cmath>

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
      surface(makeSurface(*this, nativeWindow)), nativeWindow(nativeWindow) {}

OVWidgetPrivate::~OVWidgetPrivate() {
    renderEvery(-1);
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
    // The toolkit coalesces requests until the paint; a stopped cycle
    // paints nothing.
    if (cycle.isRendering())
        surface->requestPaint();
}

void OVWidgetPrivate::frameDue() {
    // A synchronous paint of a widget surface composes its whole window
    // again; asked for, the toolkit paints every due surface of the window in
    // one composition. A native window is painted and swapped on its own.
    if (nativeWindow)
        surface->paintNow();
    else
        surface->requestPaint();
}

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
    {
        QScopedValueRollback<bool> inPaint(painting, true);
        cycle.paint();
    }
    if (exactPeriod > 0)
        FrameDriver::current().frameDoneExact(exactPeriod);
    else if (renderInterval >= 0)
        FrameDriver::current().frameDone(renderInterval);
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
