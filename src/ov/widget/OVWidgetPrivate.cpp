#include "OVWidgetPrivate.h"

#include "GLContextCheck.h"
#include "MonotonicClock.h"
#include "OVInternalWidget.h"
#include "OVNativeSurface.h"

#include <ov/widget/OVWidget.h>

#include <QScopedValueRollback>

namespace ov {

OVWidgetPrivate::OVWidgetPrivate(OVWidget& owner)
    : owner(owner), cycle(
                        owner, [this] { emitFinished(); }, &monotonicMilliseconds) {
    // Coarse timers over 20 ms fire up to 5% early (33 ms gave 32.0), which
    // would not keep the interval renderPeriodically() computed; the precise
    // one costs no more CPU.
    renderTimer.setTimerType(Qt::PreciseTimer);
}

void OVWidgetPrivate::initializeGL() {
    // A context that the toolkit recreates is checked again.
    contextReady = false;
    prepareGLContext();
    contextReady = true;
}

void OVWidgetPrivate::resizeGL() {
    if (contextReady)
        cycle.resize();
}

void OVWidgetPrivate::focusSurface() {
    surfaceWidget->setFocus();
}

void OVWidgetPrivate::makeContextCurrent() {
    if (!contextReady || cycle.isInCallbacks())
        return;
    if (renderWidget)
        renderWidget->makeCurrent();
    else
        nativeSurface->makeContextCurrent();
}

void OVWidgetPrivate::paintGL() {
    if (!contextReady)
        return;
    QScopedValueRollback<bool> inPaint(painting, true);
    cycle.paint();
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
