#include "OVWidget.h"

#include "CallTarget.h"
#include "InputEvents.h"
#include "OVWidgetPrivate.h"
#include "RenderThread.h"
#include "RepaintInterval.h"

#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QScopedValueRollback>
#include <QWheelEvent>

#include <mutex>
#include <utility>

namespace ov {

OVWidget::OVWidget() : OVWidget(SurfaceKind::Widget) {}

OVWidget::OVWidget(SurfaceKind kind)
    : QWidget(nullptr),
      d(std::make_unique<OVWidgetPrivate>(*this, kind == SurfaceKind::NativeWindow)) {
    setMinimumSize(130, 100);
    // Else the toolkit drops the moves without a button before they arrive.
    setMouseTracking(true);
    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->surface->widget(), 1, 1, 1, 1);
    setLayout(layout);
}

OVWidget::~OVWidget() {
    d->destroyOwner(d);
}

void OVWidget::renderPeriodically(float seconds) {
    d->requireOwnThread("renderPeriodically");
    d->renderEvery(repaintIntervalMilliseconds(seconds), seconds);
}

void OVWidget::stopRenderPeriodically() {
    d->requireOwnThread("stopRenderPeriodically");
    d->renderEvery(-1);
}

void OVWidget::setExactPacing(bool exact) {
    d->requireOwnThread("setExactPacing");
    d->setExactPacing(exact);
}

void OVWidget::requestFrame() {
    d->requestFrameFromAnyThread();
}

bool OVWidget::addRenderListener(OVRenderListener& listener) {
    d->requireFrameThread("addRenderListener");
    bool taken = false;
    d->onFrameThread([&] { taken = d->addListener(listener); });
    return taken;
}

void OVWidget::deleteRenderListener(OVRenderListener& listener) {
    d->requireFrameThread("deleteRenderListener");
    d->onFrameThread([&] {
        d->makeContextCurrent();
        d->cycle.removeListener(listener);
    });
}

void OVWidget::deleteRenderListeners() {
    d->requireFrameThread("deleteRenderListeners");
    d->onFrameThread([&] {
        d->makeContextCurrent();
        {
            const std::lock_guard<std::mutex> lock(d->inputLock);
            d->input.framesEnded();
        }
        d->cycle.removeAllListeners();
    });
}

double OVWidget::getTime() const {
    return d->frameReadings().time;
}

double OVWidget::getDeltaTime() const {
    return d->frameReadings().deltaTime;
}

int OVWidget::getMouseX() const {
    return d->readInput([](const InputState& state) { return state.getMouseX(); });
}

int OVWidget::getMouseY() const {
    return d->readInput([](const InputState& state) { return state.getMouseY(); });
}

double OVWidget::getMouseDeltaX() const {
    return d->frameReadings().mouseDeltaX;
}

double OVWidget::getMouseDeltaY() const {
    return d->frameReadings().mouseDeltaY;
}

bool OVWidget::hasKey(int key) const {
    return d->readInput([key](const InputState& state) { return state.hasKey(key); });
}

bool OVWidget::hasMouseKey(MouseButton button) const {
    return d->readInput([button](const InputState& state) { return state.hasMouseKey(button); });
}

// The surface fills the widget; the render thread reads the size of its frame.
int OVWidget::getWidth() const {
    return d->threaded ? d->surface->pixelSize().width() : width();
}

int OVWidget::getHeight() const {
    return d->threaded ? d->surface->pixelSize().height() : height();
}

void OVWidget::stopRendering() {
    d->requireFrameThread("stopRendering");
    d->onFrameThread([this] {
        d->makeContextCurrent();
        d->cycle.stop();
    });
}

void OVWidget::setMousePointer(int x, int y) {
    d->requireFrameThread("setMousePointer");
    if (!d->pointerWarps) {
        d->followPointer(d->cycle.clockSeconds(), x, y);
        return;
    }
    // The pointer's move comes back as a move event of the surface, so the
    // next call measures how far the user moved it away from (x, y).
    const auto move = [this, x, y] {
        const QPoint bottomLeft = mapToGlobal(QPoint(0, height() - 1));
        QCursor::setPos(screen(), PointerWarp::screenTarget(bottomLeft, x, y));
    };
    if (d->threaded && !RenderThread::isCurrent()) {
        // The warp's measure belongs to the frames' thread, from where the
        // pointer is now; this caller moves it at once and reads the delta
        // it made.
        const int mouseX = getMouseX();
        const int mouseY = getMouseY();
        bool warped = false;
        d->onFrameThread([&] {
            warped = d->warp.warp(d->cycle.clockSeconds(), mouseX, mouseY, x, y);
            const std::lock_guard<std::mutex> lock(d->inputLock);
            d->lastFrame.mouseDeltaX = d->warp.getMouseDeltaX();
            d->lastFrame.mouseDeltaY = d->warp.getMouseDeltaY();
        });
        if (!warped)
            return;
        // A listener's move still on its way would undo this one.
        if (d->warpPosted)
            d->skipPostedWarp = true;
        move();
        return;
    }
    const bool later = d->threaded;
    // The GUI thread moves the pointer later: one move on its way at a time,
    // as a later one would undo a move of the user's made since the frame's
    // snapshot.
    if (later && d->warpPosted)
        return;
    // On the render thread, never through a subclass whose destructor may be
    // under way.
    const int mouseX = later ? OVWidget::getMouseX() : getMouseX();
    const int mouseY = later ? OVWidget::getMouseY() : getMouseY();
    if (!d->warp.warp(d->cycle.clockSeconds(), mouseX, mouseY, x, y))
        return;
    if (!later) {
        move();
        return;
    }
    if (mouseX == x && mouseY == y)
        return;
    d->warpPosted = true;
    d->guiCalls->post([this, move] {
        if (!std::exchange(d->skipPostedWarp, false))
            move();
        d->warpPosted = false;
    });
}

void OVWidget::setShowCursor(bool show) {
    d->requireFrameThread("setShowCursor");
    d->showCursor(show);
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
    return d->threaded;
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
    const std::lock_guard<std::mutex> lock(d->inputLock);
    d->input.setReleaseOnFocusLoss(release);
}

void OVWidget::setStickyInput(bool sticky) {
    d->requireOwnThread("setStickyInput");
    const std::lock_guard<std::mutex> lock(d->inputLock);
    d->input.setSticky(sticky);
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
