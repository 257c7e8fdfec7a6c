#include "OVWidget.h"

#include "OVInternalWidget.h"
#include "OVWidgetPrivate.h"
#include "RepaintInterval.h"

#include <QGridLayout>

namespace ov {

OVWidget::OVWidget() : QWidget(nullptr), d(std::make_unique<OVWidgetPrivate>(*this)) {
    setMinimumSize(130, 100);
    d->renderWidget = new OVInternalWidget(this);
    connect(&d->renderTimer, &QTimer::timeout, d->renderWidget,
            static_cast<void (QWidget::*)()>(&QWidget::repaint));
    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->renderWidget, 1, 1, 1, 1);
    setLayout(layout);
}

OVWidget::~OVWidget() {
    // Listeners go first, while the whole widget still exists for their stop;
    // then the surface, so that no late event of it reaches a state that is gone.
    d->cycle.shutdown();
    delete d->renderWidget;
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
    d->cycle.removeListener(listener);
}

void OVWidget::deleteRenderListeners() {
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
    return d->mouseDeltaX;
}

double OVWidget::getMouseDeltaY() const {
    return d->mouseDeltaY;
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
    d->cycle.stop();
}

void OVWidget::setMousePointer(int, int) {}

void OVWidget::setShowCursor(bool) {}

} // namespace ov
