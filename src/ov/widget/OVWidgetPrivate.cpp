#include "ov/widget/OVWidgetPrivate.h"

#include "ov/widget/core/MonotonicClock.h"
#include "ov/widget/input/WaylandPointerLock.h"
#include "ov/widget/input/XRelativePointer.h"
#include "ov/widget/surface/OVInternalWidget.h"
#include "ov/widget/surface/OVNativeSurface.h"
#include "ov/widget/surface/WindowSystem.h"
#include "ov/widget/thread/CallTarget.h"
#include "ov/widget/thread/FrameThread.h"

#include <ov/widget/OVWidget.h>

#include <QOpenGLContext>
#include <QSocketNotifier>
#include <QThread>

#include <mutex>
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
    : owner(owner),
      cycle(
          owner, [this] { emitFinished(); }, &monotonicMilliseconds, &monotonicNanoseconds),
      frameThread(owner), surface(makeSurface(*this, nativeWindow)), pointerWarps(!onWayland()) {
    cycle.setBeforeCallback([this] { prepareCallback(); });
    cycle.setHeldFrame([this] {
        if (!orphaned)
            requestFrame();
    });
}

bool OVWidgetPrivate::addListener(OVRenderListener& listener) {
    bool taken = false;
    frameThread.run([&] {
        taken = cycle.addListener(listener);
        if (taken && cycle.createsOnPaint())
            requestFrame();
    });
    return taken;
}

void OVWidgetPrivate::removeListener(OVRenderListener& listener) {
    frameThread.run([&] {
        makeContextCurrent();
        cycle.removeListener(listener);
    });
}

void OVWidgetPrivate::removeAllListeners() {
    frameThread.run([&] {
        makeContextCurrent();
        changeInput([](InputState& state) { state.framesEnded(); });
        cycle.removeAllListeners();
    });
}

void OVWidgetPrivate::setPreciseClock(bool precise) {
    frameThread.run([&] { cycle.setPreciseClock(precise); });
}

void OVWidgetPrivate::setOverlay(std::function<void(QPainter&)> paint) {
    frameThread.run([&] { overlay = std::move(paint); });
}

void OVWidgetPrivate::setCreateOnNextFrame(bool create) {
    frameThread.run([&] { cycle.setCreateOnPaint(create); });
}

OVWidgetPrivate::~OVWidgetPrivate() {
    // A threaded widget's teardown has left the render thread already.
    if (!frameThread.isOn()) {
        renderEvery(-1);
        releaseDriver();
    }
}

OVWidgetPrivate& OVWidgetPrivate::of(OVWidget& widget) {
    return *widget.d;
}

const OVWidgetPrivate& OVWidgetPrivate::of(const OVWidget& widget) {
    return *widget.d;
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
    if (!frameThread.isViewThread())
        throw Exception(
            std::string("OVWidget::") + operation + " must be called on the widget's thread", 3);
}

void OVWidgetPrivate::requireFrameThread(const char* operation) const {
    if (!frameThread.isRenderThread())
        requireOwnThread(operation);
}

QSize OVWidgetPrivate::areaSize() const {
    return frameThread.isOn() ? surface->pixelSize() : owner.size();
}

void OVWidgetPrivate::stopRendering() {
    frameThread.run([this] {
        makeContextCurrent();
        cycle.stop();
    });
}

void OVWidgetPrivate::destroyOwner(std::unique_ptr<OVWidgetPrivate>& self) {
    // A threaded widget is deleted only from the GUI thread, never from its
    // callbacks, which run on the render thread.
    const bool inside = surfaceCalls > 0 || (!frameThread.isOn() && cycle.isInCallbacks());
    frameThread.run([this] {
        renderEvery(-1);
        releaseDriver();
        holdFinished = true;
        makeContextCurrent();
        cycle.shutdown();
        if (!frameThread.isOn())
            return;
        surface->endFrames();
        frameThread.end();
    });
    if (frameThread.isOn())
        frameThread.releaseEnded();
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

void OVWidgetPrivate::emitFinished() {
    {
        const std::lock_guard<std::mutex> lock(inputLock);
        input.framesEnded();
    }
    if (holdFinished) {
        finishHeld = true;
        return;
    }
    // A host that closes its window on this signal would tear the window down
    // under the toolkit's paint of it; a stop carried out by a frame is
    // therefore announced once that paint has returned. The render thread
    // announces it on the GUI thread, after what its listener asked for there
    // before the stop.
    if (frameThread.isRenderThread())
        onGuiThread([this] { Q_EMIT owner.finishedRendering(); });
    else if (painting || frameThread.isOn())
        frameThread.postToView([this] { Q_EMIT owner.finishedRendering(); });
    else
        Q_EMIT owner.finishedRendering();
}

} // namespace ov
