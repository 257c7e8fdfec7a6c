#include "ov/widget/OVWidgetPrivate.h"

#include "ov/widget/core/MonotonicClock.h"
#include "ov/widget/frame/FrameDriver.h"
#include "ov/widget/gl/GLContextCheck.h"
#include "ov/widget/gl/OverlayPaint.h"
#include "ov/widget/thread/CallTarget.h"
#include "ov/widget/thread/FrameThread.h"

#include <ov/widget/OVWidget.h>

#include <QPointer>
#include <QScreen>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThread>

#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace ov {

void OVWidgetPrivate::renderEvery(int intervalMilliseconds, float seconds) {
    // The pacing belongs to the thread whose driver draws the frames.
    frameThread.run([&] {
        const bool driven = renderInterval >= 0;
        renderInterval = intervalMilliseconds;
        renderSeconds = seconds;
        if (seconds > 0.0f)
            exactSeconds = seconds;
        if (driven || renderInterval >= 0)
            drive();
    });
}

void OVWidgetPrivate::setExactPacing(bool exact) {
    frameThread.run([&] {
        if (exact == exactPacing)
            return;
        exactPacing = exact;
        if (renderInterval >= 0)
            drive();
    });
}

void OVWidgetPrivate::setPacedRequests(bool paced) {
    frameThread.run([&] { pacedRequests = paced; });
}

void OVWidgetPrivate::setRenderThread(bool on) {
    if (on == frameThread.isOn())
        return;
    const int interval = renderInterval;
    const float seconds = renderSeconds;
    renderEvery(-1);
    if (on) {
        // Set up before another thread's request can reach the render
        // thread, which then reads both.
        frameThread.switchOn([this] {
            cycle.setArea(*frameArea);
            surface->setThreaded(&frameThread, [this] { requestFrameFromAnyThread(); });
        });
    } else {
        // Requests on their way there go with it.
        frameThread.switchOff([this] { foreignRequest = false; });
        frameRequested = false;
        // No callback has run yet: the surface does not exist.
        cycle.setArea(owner);
        surface->setThreaded(nullptr, [this] { requestFrameFromAnyThread(); });
    }
    renderEvery(interval, seconds);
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
    // Requests are coalesced until a frame starts, whichever paint draws it:
    // an expose's answers them as well. A stopped cycle paints nothing.
    if (!cycle.isRendering() || frameRequested)
        return;
    frameRequested = true;
    // Paced with the timer stopped, whose frames answer them otherwise: one
    // asked for during a frame waits for the loop's turn after it.
    const std::int64_t due = frameStart + requestPeriod();
    if (pacedRequests && renderInterval < 0 && frameStart >= 0 &&
        (painting || monotonicNanoseconds() < due)) {
        pacedRequest = driverHolds = true;
        FrameDriver::current().request(*this, due);
        return;
    }
    // Drawn outside the toolkit's paint of the window, as a driven frame is.
    frameThread.target().post([this] { answerRequest(); });
}

void OVWidgetPrivate::answerRequest() {
    // Answered by a frame that started since.
    if (!frameRequested)
        return;
    frameRequested = false;
    if (cycle.isRendering())
        paintFromTimer();
}

void OVWidgetPrivate::requestDue() {
    pacedRequest = false;
    answerRequest();
}

std::int64_t OVWidgetPrivate::requestPeriod() const {
    if (exactPacing && exactSeconds > 0.0f)
        return std::llround(static_cast<double>(exactSeconds) * 1e9);
    return screenPeriod;
}

void OVWidgetPrivate::noteScreen() {
    const QScreen* screen = owner.screen();
    const double hertz = screen ? screen->refreshRate() : 0.0;
    screenPeriod = std::llround(1e9 / (hertz >= 1.0 ? hertz : 60.0));
}

void OVWidgetPrivate::frameEnded() {
    if (exactPeriod > 0) {
        FrameDriver::current().frameDoneExact(exactPeriod);
    } else if (renderInterval >= 0) {
        FrameDriver::current().frameDone(renderInterval);
    } else if (pacedRequest) {
        // Tells the driver whether the request came due during the frame.
        FrameDriver::current().frameEnded();
    }
    listenerCalls.end(frameThread.viewTarget());
}

void OVWidgetPrivate::releaseDriver() {
    if (std::exchange(driverHolds, false))
        FrameDriver::current().release(*this);
}

void OVWidgetPrivate::requestFrameFromAnyThread() {
    frameThread.fromAnyThread([this](FrameThread::Caller caller, CallTarget& target) {
        // A threaded widget's teardown has ended its frames.
        if (caller == FrameThread::Caller::framesEnded)
            return;
        if (caller == FrameThread::Caller::framesThread) {
            requestFrame();
            return;
        }
        if (foreignRequest.exchange(true))
            return;
        // Posted to the owner, or its object on the render thread, so dropped
        // with it. Asked again there: the frames may have left that thread
        // meanwhile.
        target.post([this] {
            foreignRequest = false;
            requestFrameFromAnyThread();
        });
    });
}

// Each surface draws its frame at once, outside the toolkit's paint; a widget
// surface then asks for the composition of its window, which the toolkit
// makes once for every surface of the window due at this turn.
void OVWidgetPrivate::frameDue() {
    paintFromTimer();
}

void OVWidgetPrivate::initializeGL() {
    if (orphaned)
        return;
    // A context that the toolkit recreates is checked again.
    contextReady = false;
    ++contextGeneration;
    prepareGLContext();
    contextReady = true;
    if (!frameThread.isOn()) {
        surface->widget()->setFocus();
        return;
    }
    frameThread.postToView([this] {
        if (surface)
            surface->widget()->setFocus();
    });
}

void OVWidgetPrivate::resizeGL() {
    if (!contextReady || holdFrame())
        return;
    // The toolkit also resizes to the same size (a tab shown again, a new
    // context), and to nothing.
    const QSize size = surface->pixelSize();
    const QSize deviceSize = surface->devicePixelSize();
    if (isEmpty() || (size == reshapedSize && deviceSize == reshapedDeviceSize))
        return;
    reshapedSize = size;
    reshapedDeviceSize = deviceSize;
    std::optional<QScopedValueRollback<int>> call;
    if (!frameThread.isOn())
        call.emplace(surfaceCalls, surfaceCalls + 1);
    cycle.resize();
}

bool OVWidgetPrivate::paintGL() {
    if (!contextReady || isEmpty() || holdFrame())
        return false;
    // This frame answers the requests made so far.
    frameRequested = false;
    frameStart = monotonicNanoseconds();
    // A new ratio alone, as on another screen, sends the surface no resize.
    if (surface->pixelSize() != reshapedSize || surface->devicePixelSize() != reshapedDeviceSize) {
        resizeGL();
        // A listener's reshape may have deleted the widget.
        if (orphaned)
            return false;
    }
    bool drawn = false;
    {
        QScopedValueRollback<bool> inPaint(painting, true);
        relativeFrameStarted();
        // Sticky releases wait for the end of a frame's callbacks.
        {
            const std::lock_guard<std::mutex> lock(inputLock);
            input.frameStarted();
            if (frameThread.isOn())
                polledInput = input;
        }
        const auto frameEnd = qScopeGuard([this] {
            const std::lock_guard<std::mutex> lock(inputLock);
            input.frameEnded();
            if (frameThread.isOn()) {
                const QPointF delta = frameMouseDelta();
                lastFrame = {cycle.getTime(), cycle.getDeltaTime(), delta.x(), delta.y()};
            }
        });
        std::optional<QScopedValueRollback<int>> call;
        if (!frameThread.isOn())
            call.emplace(surfaceCalls, surfaceCalls + 1);
        drawn = cycle.paint();
        if (drawn && overlay && !orphaned) {
            const QSize deviceSize = surface->devicePixelSize();
            paintOverlay(surface->defaultFramebuffer(), deviceSize, surface->pixelRatio(), overlay);
        }
    }
    frameEnded();
    return drawn;
}

void OVWidgetPrivate::frameSwapped() {
    // Announced on the GUI thread, once for the swaps of the render thread
    // since its last turn.
    if (frameThread.isRenderThread()) {
        if (!swapPosted.exchange(true))
            frameThread.postToView([this] {
                swapPosted = false;
                frameSwapped();
            });
        return;
    }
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

QOpenGLContext* OVWidgetPrivate::viewContext(QWidget& widget) const {
    auto* view = qobject_cast<OVWidget*>(&widget);
    if (!view)
        return nullptr;
    const OVWidgetPrivate& state = of(*view);
    return state.surface && !state.orphaned ? state.surface->glContext() : nullptr;
}

bool OVWidgetPrivate::holdFrame() {
    if (!cycle.isInCallbacks())
        return false;
    cycle.holdFrame();
    return true;
}

OVWidgetPrivate::FrameReadings OVWidgetPrivate::frameReadings() {
    if (!frameThread.isOn() || frameThread.isRenderThread()) {
        const QPointF delta = frameMouseDelta();
        return {cycle.getTime(), cycle.getDeltaTime(), delta.x(), delta.y()};
    }
    const std::lock_guard<std::mutex> lock(inputLock);
    return lastFrame;
}

// What the layout gave the surface: a native window is never smaller than
// 1 x 1.
bool OVWidgetPrivate::isEmpty() {
    // The render thread reads the size of its frame, not the widget's.
    if (frameThread.isRenderThread())
        return surface->pixelSize().isEmpty();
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
    // One that left through the timer's own event would keep the toolkit from
    // ever firing that timer again.
    try {
        surface->paintNow();
    } catch (...) {
        frameFailed(std::current_exception());
    }
}

// From either thread: the frames go on. Dropped with the owner, as its posted
// events are.
void OVWidgetPrivate::frameFailed(std::exception_ptr failure) {
    if (orphaned)
        return;
    // What the listener asked for before it threw comes first.
    if (frameThread.isRenderThread())
        listenerCalls.end(frameThread.viewTarget());
    frameThread.postToView([failure] { std::rethrow_exception(failure); });
}

} // namespace ov
