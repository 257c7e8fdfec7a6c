#include "OVWidget.h"

#include "OVWidgetPrivate.h"
#include "RepaintInterval.h"

#include <QCursor>
#include <QGridLayout>

namespace ov {

OVWidget::OVWidget() : OVWidget(SurfaceKind::Widget) {}

OVWidget::OVWidget(SurfaceKind kind)
    : QWidget(nullptr),
      d(std::make_unique<OVWidgetPrivate>(*this, kind == SurfaceKind::NativeWindow)) {
    setMinimumSize(130, 100);
    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->surface->widget(), 1, 1, 1, 1);
    setLayout(layout);
}

OVWidget::~OVWidget() {
    // Listeners go first, while the whole widget still exists for their stop;
    // then the surface, so that no late event of it reaches a state that is gone.
    d->makeContextCurrent();
    d->cycle.shutdown();
    delete d->surface->widget();
}

void OVWidget::renderPeriodically(float seconds) {
    d->renderEvery(repaintIntervalMilliseconds(seconds), seconds);
}

void OVWidget::stopRenderPeriodically() {
    d->renderEvery(-1);
}

void OVWidget::setExactPacing(bool exact) {
    d->setExactPacing(exact);
}

void OVWidget::requestFrame() {
    d->requestFrame();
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
    if (!d->warp.warp(d->cycle.clockSeconds(), getMouseX(), getMouseY(), x, y))
        return;
    // The pointer's move comes back as a move event of the surface, so the
    // next call measures how far the user moved it away from (x, y).
    const QPoint bottomLeft = mapToGlobal(QPoint(0, height() - 1));
    QCursor::setPos(screen(), PointerWarp::screenTarget(bottomLeft, x, y));
}

void OVWidget::setShowCursor(bool show) {
    const Qt::CursorShape shape = show ? Qt::ArrowCursor : Qt::BlankCursor;
    setCursor(shape);
    d->surface->setCursorShape(shape);
}

void OVWidget::setReleaseInputOnFocusLoss(bool release) {
    d->input.setReleaseOnFocusLoss(release);
}

} // namespace ov
