#include "OVWidget.h"

#include "MonotonicClock.h"
#include "OVInternalWidget.h"
#include "OVNativeSurface.h"
#include "OVWidgetPrivate.h"
#include "RepaintInterval.h"

#include <QCursor>
#include <QGridLayout>

namespace ov {

OVWidget::OVWidget() : OVWidget(SurfaceKind::Widget) {}

OVWidget::OVWidget(SurfaceKind kind)
    : QWidget(nullptr), d(std::make_unique<OVWidgetPrivate>(*this)) {
    setMinimumSize(130, 100);
    if (kind == SurfaceKind::NativeWindow) {
        d->nativeSurface = new OVNativeSurface(this);
        d->surfaceWidget = QWidget::createWindowContainer(d->nativeSurface);
        d->nativeSurface->setContainer(d->surfaceWidget);
        connect(&d->renderTimer, &QTimer::timeout, d->nativeSurface, &OVNativeSurface::repaint);
    } else {
        d->renderWidget = new OVInternalWidget(this);
        d->surfaceWidget = d->renderWidget;
        connect(&d->renderTimer, &QTimer::timeout, d->renderWidget,
                static_cast<void (QWidget::*)()>(&QWidget::repaint));
    }
    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->surfaceWidget, 1, 1, 1, 1);
    setLayout(layout);
}

OVWidget::~OVWidget() {
    // Listeners go first, while the whole widget still exists for their stop;
    // then the surface, so that no late event of it reaches a state that is gone.
    d->makeContextCurrent();
    d->cycle.shutdown();
    delete d->surfaceWidget;
}

void OVWidget::renderPeriodically(float seconds) {
    d->renderTimer.start(repaintIntervalMilliseconds(seconds));
}

void OVWidget::stopRenderPeriodically() {
    d->renderTimer.stop();
}

void OVWidget::addRenderListener(OVRenderListener& listener) {
    d->cycle.addListener(listener);
}

void OVWidget::deleteRenderListener(OVRenderListener& listener) {
    d->makeContextCurrent();
    d->cycle.removeListener(listener);
}

void OVWidget::deleteRenderListeners() {
    d->makeContextCurrent();
    d->cycle.removeAllListeners();
}

double OVWidget::getTime() const {
    return d->cycle.getTime();
}

double OVWidget::getDeltaTime() const {
    return d->cycle.getDeltaTime();
}

int OVWidget::getMouseX() const {
    return d->input.getMouseX();
}

int OVWidget::getMouseY() const {
    return d->input.getMouseY();
}

double OVWidget::getMouseDeltaX() const {
    return d->warp.getMouseDeltaX();
}

double OVWidget::getMouseDeltaY() const {
    return d->warp.getMouseDeltaY();
}

bool OVWidget::hasKey(int key) const {
    return d->input.hasKey(key);
}

bool OVWidget::hasMouseKey(MouseButton button) const {
    return d->input.hasMouseKey(button);
}

int OVWidget::getWidth() const {
    return width();
}

int OVWidget::getHeight() const {
    return height();
}

void OVWidget::stopRendering() {
    d->makeContextCurrent();
    d->cycle.stop();
}

void OVWidget::setMousePointer(int x, int y) {
    const double now =
        static_cast<double>(monotonicMilliseconds() - d->cycle.getStartClock()) / 1000.0;
    if (!d->warp.warp(now, getMouseX(), getMouseY(), x, y))
        return;
    // The pointer's move comes back as a move event of the surface, so the
    // next call measures how far the user moved it away from (x, y).
    const QPoint bottomLeft = mapToGlobal(QPoint(0, height() - 1));
    QCursor::setPos(screen(), PointerWarp::screenTarget(bottomLeft, x, y));
}

void OVWidget::setShowCursor(bool show) {
    // The widget surface sets no cursor of its own and so shows this one; a
    // native window shows only its own.
    const Qt::CursorShape shape = show ? Qt::ArrowCursor : Qt::BlankCursor;
    setCursor(shape);
    if (d->nativeSurface)
        d->nativeSurface->setCursor(shape);
}

void OVWidget::setReleaseInputOnFocusLoss(bool release) {
    d->input.setReleaseOnFocusLoss(release);
}

} // namespace ov
