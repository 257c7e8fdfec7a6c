#include <ov/widget/OVWidget.h>

#include "ov/widget/core/CallerStack.h"
#include "ov/widget/FrameArea.h"
#include "ov/widget/core/InputEvents.h"
#include "ov/widget/OVWidgetPrivate.h"
#include "ov/widget/core/RepaintInterval.h"

#include "ov/engine/Logger.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QScopedValueRollback>
#include <QWheelEvent>

#include <utility>

namespace ov {

OVWidget::OVWidget() : OVWidget(SurfaceKind::Widget) {}

OVWidget::OVWidget(SurfaceKind kind)
    : QWidget(nullptr),
      d(std::make_unique<OVWidgetPrivate>(*this, kind == SurfaceKind::NativeWindow)) {
    d->frameArea = {new FrameArea(*d),
                    [](OVRenderArea* area) { delete static_cast<FrameArea*>(area); }};
    setMinimumSize(130, 100);
    // Else the toolkit drops the moves without a button before they arrive.
    setMouseTracking(true);
    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* surface = d->surface->widget();
    layout->addWidget(surface, 1, 1, 1, 1);
    setLayout(layout);
    // The surface holds the keyboard for this widget, whose hasFocus(),
    // focus events and shortcuts it is: the surface outlives a slot of the
    // focus change that deletes this widget, which the toolkit's focus
    // change of a widget does not. A click gives it the focus whatever the
    // policy; Tab moves it in.
    setFocusPolicy(Qt::TabFocus);
    surface->setFocusPolicy(Qt::TabFocus);
    setFocusProxy(surface);
}

OVWidget::~OVWidget() {
    d->destroyOwner(d);
}

// A listener on the render thread may call these too: they take effect on
// the GUI thread at the end of its frame.
void OVWidget::renderPeriodically(float seconds) {
    d->requireFrameThread("renderPeriodically");
    const int interval = repaintIntervalMilliseconds(seconds);
    d->onGuiThread([d = d.get(), interval, seconds] { d->renderEvery(interval, seconds); });
}

void OVWidget::stopRenderPeriodically() {
    d->requireFrameThread("stopRenderPeriodically");
    d->onGuiThread([d = d.get()] { d->renderEvery(-1); });
}

void OVWidget::setExactPacing(bool exact) {
    d->requireFrameThread("setExactPacing");
    d->onGuiThread([d = d.get(), exact] { d->setExactPacing(exact); });
}

void OVWidget::setPacedRequests(bool paced) {
    d->requireOwnThread("setPacedRequests");
    d->setPacedRequests(paced);
}

void OVWidget::requestFrame() {
    d->requestFrameFromAnyThread();
}

bool OVWidget::addRenderListener(OVRenderListener& listener) {
    d->requireFrameThread("addRenderListener");
    // The widget deletes its listeners: one on the stack would be freed twice.
    if (onCallersStack(&listener)) {
        Logger::get().warn("OVWidget::addRenderListener: the listener is on the stack; the widget "
                           "deletes its listeners, so pass one made with new or a std::unique_ptr");
        return false;
    }
    return d->addListener(listener);
}

void OVWidget::deleteRenderListener(OVRenderListener& listener) {
    d->requireFrameThread("deleteRenderListener");
    d->removeListener(listener);
}

void OVWidget::deleteRenderListeners() {
    d->requireFrameThread("deleteRenderListeners");
    d->removeAllListeners();
}

double OVWidget::getTime() const {
    return d->frameReadings().time;
}

double OVWidget::getDeltaTime() const {
    return d->frameReadings().deltaTime;
}

int OVWidget::getMouseX() const {
    return d->mouseX();
}

int OVWidget::getMouseY() const {
    return d->mouseY();
}

double OVWidget::getMouseDeltaX() const {
    return d->frameReadings().mouseDeltaX;
}

double OVWidget::getMouseDeltaY() const {
    return d->frameReadings().mouseDeltaY;
}

bool OVWidget::hasKey(int key) const {
    return d->keyHeld(key);
}

bool OVWidget::hasMouseKey(MouseButton button) const {
    return d->mouseKeyHeld(button);
}

int OVWidget::getWidth() const {
    return d->areaSize().width();
}

int OVWidget::getHeight() const {
    return d->areaSize().height();
}

void OVWidget::stopRendering() {
    d->requireFrameThread("stopRendering");
    d->stopRendering();
}

void OVWidget::setMousePointer(int x, int y) {
    d->requireFrameThread("setMousePointer");
    d->setMousePointer(x, y);
}

void OVWidget::setShowCursor(bool show) {
    d->requireFrameThread("setShowCursor");
    d->showCursor(show);
}

void OVWidget::setRelativeMouse(bool on) {
    d->requireFrameThread("setRelativeMouse");
    d->setRelativeMouse(on);
}

bool OVWidget::isRelativeMouse() const {
    return d->relativeWanted;
}

int OVWidget::getFramebufferWidth() const {
    return d->surface->devicePixelSize().width();
}

int OVWidget::getFramebufferHeight() const {
    return d->surface->devicePixelSize().height();
}

double OVWidget::getDevicePixelRatio() const {
    return d->surface->pixelRatio();
}

unsigned OVWidget::getDefaultFramebuffer() const {
    return d->surface->defaultFramebuffer();
}

unsigned long OVWidget::getContextGeneration() const {
    return d->contextGeneration;
}

void OVWidget::setRenderThread(bool on) {
    d->requireOwnThread("setRenderThread");
    if (d->surface->isCreated())
        throw Exception(
            "OVWidget::setRenderThread: the render thread is fixed once the surface exists", 3);
    if (!on) {
        d->setRenderThread(false);
        return;
    }
    // The pointer is held through the compositor's protocol, from the GUI thread.
    if (!d->pointerWarps)
        throw Exception("OVWidget::setRenderThread: no render thread on Wayland", 3);
    if (!QOpenGLContext::supportsThreadedOpenGL())
        throw Exception("OVWidget::setRenderThread: this platform's OpenGL draws on the GUI "
                        "thread only",
                        3);
    d->setRenderThread(true);
}

bool OVWidget::renderThread() const {
    return d->frameThread.isOn();
}

void OVWidget::setFormat(const QSurfaceFormat& format) {
    d->requireOwnThread("setFormat");
    // The window system has picked the pixel format by then.
    if (d->surface->isCreated())
        throw Exception("OVWidget::setFormat: the surface format is fixed once the surface exists",
                        3);
    d->surface->requestFormat(format);
}

QSurfaceFormat OVWidget::format() const {
    return d->surface->obtainedFormat();
}

void OVWidget::setOverlay(std::function<void(QPainter&)> paint) {
    d->requireOwnThread("setOverlay");
    d->setOverlay(std::move(paint));
}

QImage OVWidget::grabFramebuffer() {
    d->requireOwnThread("grabFramebuffer");
    if (!d->surface) // gone in a slot of the destructor's finishedRendering
        return QImage();
    return d->surface->grabFramebuffer();
}

QSize OVWidget::sizeHint() const {
    return QSize(640, 480);
}

void OVWidget::setReleaseInputOnFocusLoss(bool release) {
    d->requireOwnThread("setReleaseInputOnFocusLoss");
    d->changeInput([release](InputState& input) { input.setReleaseOnFocusLoss(release); });
}

void OVWidget::setStickyInput(bool sticky) {
    d->requireOwnThread("setStickyInput");
    d->changeInput([sticky](InputState& input) { input.setSticky(sticky); });
}

void OVWidget::setPreciseClock(bool precise) {
    d->requireOwnThread("setPreciseClock");
    d->setPreciseClock(precise);
}

void OVWidget::setCreateOnNextFrame(bool create) {
    d->requireOwnThread("setCreateOnNextFrame");
    d->setCreateOnNextFrame(create);
}

void OVWidget::setFrameOnInput(bool frameOnInput) {
    d->requireOwnThread("setFrameOnInput");
    d->frameOnInput = frameOnInput;
}

bool OVWidget::event(QEvent* event) {
    // Requested frames are paced to the refresh of the screen the view is on.
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)
        d->noteScreen();
    // A disabled widget takes no input, as QWidget::event() has it.
    if (!OVWidgetPrivate::isInput(*event) || !isEnabled())
        return QWidget::event(event);
    // The state outlives this widget if a slot or a handler deletes it.
    OVWidgetPrivate& state = *d;
    QScopedValueRollback<int> call(state.surfaceCalls, state.surfaceCalls + 1);
    state.recordInput(*event);
    if (state.orphaned)
        return true;
    // Not through QWidget::event(), which would move the focus on Tab.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress)
            keyPressEvent(key);
        else
            keyReleaseEvent(key);
        // Tab is a key of the view's: a parent would move the focus out of
        // it, and its release would never come back.
        if (isTabKey(*key))
            key->accept();
        break;
    }
    case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonDblClick:
        mouseDoubleClickEvent(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent*>(event));
        break;
    default:
        wheelEvent(static_cast<QWheelEvent*>(event));
        break;
    }
    return true;
}

} // namespace ov
