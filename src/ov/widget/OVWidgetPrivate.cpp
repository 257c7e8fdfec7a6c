#include "OVWidgetPrivate.h"

#include "InputEvents.h"
#include "FrameDriver.h"
#include "GLContextCheck.h"
#include "MonotonicClock.h"
#include "OVInternalWidget.h"
#include "OVNativeSurface.h"
#include "CallTarget.h"
#include "RenderThread.h"
#include "WaylandPointerLock.h"
#include "WindowSystem.h"

#include <ov/widget/OVWidget.h>

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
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
      surface(makeSurface(*this, nativeWindow)), pointerWarps(!onWayland()) {
    // Dropped with the owner, as its posted events are.
    guiCalls = new CallTarget(&owner);
    cycle.setBeforeCallback([this] { prepareCallback(); });
    cycle.setHeldFrame([this] {
        if (!orphaned)
            requestFrame();
    });
}

void OVWidgetPrivate::renderEvery(int intervalMilliseconds, float seconds) {
    // The pacing belongs to the thread whose driver draws the frames.
    onFrameThread([&] {
        const bool driven = renderInterval >= 0;
        renderInterval = intervalMilliseconds;
        renderSeconds = seconds;
        if (driven || renderInterval >= 0)
            drive();
    });
}

void OVWidgetPrivate::setExactPacing(bool exact) {
    onFrameThread([&] {
        if (exact == exactPacing)
            return;
        exactPacing = exact;
        if (renderInterval >= 0)
            drive();
    });
}

void OVWidgetPrivate::setRenderThread(bool on) {
    if (on == threaded)
        return;
    const int interval = renderInterval;
    const float seconds = renderSeconds;
    renderEvery(-1);
    if (on) {
        RenderThread::acquire();
        auto* made = new CallTarget;
        made->moveToThread(RenderThread::thread());
        // Set up before another thread's request can reach the render
        // thread, which then reads both.
        cycle.setArea(*frameArea);
        surface->setThreaded(made, [this] { requestFrameFromAnyThread(); });
        const std::lock_guard<std::mutex> lock(frameObjectLock);
        frameObject = made;
        threaded = true;
    } else {
        CallTarget* ending = nullptr;
        {
            const std::lock_guard<std::mutex> lock(frameObjectLock);
            ending = std::exchange(frameObject, nullptr);
            threaded = false;
            // Requests on their way there go with it.
            foreignRequest = false;
        }
        ending->run([ending] { delete ending; });
        frameRequested = false;
        RenderThread::release();
        // No callback has run yet: the surface does not exist.
        cycle.setArea(owner);
        surface->setThreaded(nullptr, [this] { requestFrameFromAnyThread(); });
    }
    renderEvery(interval, seconds);
}

void OVWidgetPrivate::onFrameThread(const std::function<void()>& call) {
    if (threaded)
        frameObject->run(call);
    else
        call();
}

CallTarget& OVWidgetPrivate::frameTarget() {
    return threaded ? *frameObject : *guiCalls;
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
    // Drawn outside the toolkit's paint of the window, as a driven frame is.
    frameTarget().post([this] {
        // Answered by a frame that started since.
        if (!frameRequested)
            return;
        frameRequested = false;
        if (cycle.isRendering())
            paintFromTimer();
    });
}

void OVWidgetPrivate::requestFrameFromAnyThread() {
    const std::lock_guard<std::mutex> lock(frameObjectLock);
    // A threaded widget's teardown has ended its frames.
    if (threaded && !frameObject)
        return;
    CallTarget& target = frameTarget();
    if (QThread::currentThread() == target.thread()) {
        requestFrame();
        return;
    }
    if (foreignRequest.exchange(true))
        return;
    // Posted to the owner, or its object on the render thread, so dropped
    // with it.
    // Asked again there: the frames may have left that thread meanwhile.
    target.post([this] {
        foreignRequest = false;
        requestFrameFromAnyThread();
    });
}

bool OVWidgetPrivate::addListener(OVRenderListener& listener) {
    bool taken = false;
    onFrameThread([&] {
        taken = cycle.addListener(listener);
        if (taken && cycle.createsOnPaint())
            requestFrame();
    });
    return taken;
}

void OVWidgetPrivate::removeListener(OVRenderListener& listener) {
    onFrameThread([&] {
        makeContextCurrent();
        cycle.removeListener(listener);
    });
}

void OVWidgetPrivate::removeAllListeners() {
    onFrameThread([&] {
        makeContextCurrent();
        changeInput([](InputState& state) { state.framesEnded(); });
        cycle.removeAllListeners();
    });
}

void OVWidgetPrivate::setPreciseClock(bool precise) {
    onFrameThread([&] { cycle.setPreciseClock(precise); });
}

void OVWidgetPrivate::setCreateOnNextFrame(bool create) {
    onFrameThread([&] { cycle.setCreateOnPaint(create); });
}

// Each surface draws its frame at once, outside the toolkit's paint; a widget
// surface then asks for the composition of its window, which the toolkit
// makes once for every surface of the window due at this turn.
void OVWidgetPrivate::frameDue() {
    paintFromTimer();
}

OVWidgetPrivate::~OVWidgetPrivate() {
    // A threaded widget's teardown has left the render thread already.
    if (!threaded)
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
    if (!threaded) {
        surface->widget()->setFocus();
        return;
    }
    guiCalls->post([this] {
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
    if (!threaded)
        call.emplace(surfaceCalls, surfaceCalls + 1);
    cycle.resize();
}

bool OVWidgetPrivate::paintGL() {
    if (!contextReady || isEmpty() || holdFrame())
        return false;
    // This frame answers the requests made so far.
    frameRequested = false;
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
        // Sticky releases wait for the end of a frame's callbacks.
        {
            const std::lock_guard<std::mutex> lock(inputLock);
            input.frameStarted();
            if (threaded)
                polledInput = input;
        }
        const auto frameEnd = qScopeGuard([this] {
            const std::lock_guard<std::mutex> lock(inputLock);
            input.frameEnded();
            if (threaded)
                lastFrame = {cycle.getTime(), cycle.getDeltaTime(), warp.getMouseDeltaX(),
                             warp.getMouseDeltaY()};
        });
        std::optional<QScopedValueRollback<int>> call;
        if (!threaded)
            call.emplace(surfaceCalls, surfaceCalls + 1);
        drawn = cycle.paint();
    }
    if (exactPeriod > 0)
        FrameDriver::current().frameDoneExact(exactPeriod);
    else if (renderInterval >= 0)
        FrameDriver::current().frameDone(renderInterval);
    return drawn;
}

void OVWidgetPrivate::frameSwapped() {
    // Announced on the GUI thread, once for the swaps of the render thread
    // since its last turn.
    if (threaded && RenderThread::isCurrent()) {
        if (!swapPosted.exchange(true))
            guiCalls->post([this] {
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

void OVWidgetPrivate::inputKeyPress(const QKeyEvent& event) {
    passOnKey(event);
}

void OVWidgetPrivate::inputKeyRelease(const QKeyEvent& event) {
    passOnKey(event);
}

void OVWidgetPrivate::passOnKey(const QKeyEvent& event) {
    withCopy(
        event, [this](QKeyEvent& copy) { passOn(copy); }, event.type(), event.key(),
        event.modifiers(), event.nativeScanCode(), event.nativeVirtualKey(),
        event.nativeModifiers(), event.text(), event.isAutoRepeat(), quint16(event.count()));
}

void OVWidgetPrivate::inputMousePress(const QMouseEvent& event) {
    if (orphaned)
        return;
    // A click makes the surface the keyboard's target, as the focus policy
    // of a GL child does not; whatever the owner's filters make of it, as
    // the toolkit's focus on a click comes before them. A slot of the focus
    // change may delete the owner.
    QScopedValueRollback<int> call(surfaceCalls, surfaceCalls + 1);
    surface->takeKeyboardFocus();
    passOnMouse(event);
}

void OVWidgetPrivate::inputMouseDoubleClick(const QMouseEvent& event) {
    inputMousePress(event);
}

void OVWidgetPrivate::inputMouseRelease(const QMouseEvent& event) {
    passOnMouse(event);
}

void OVWidgetPrivate::inputMouseMove(const QMouseEvent& event) {
    passOnMouse(event);
}

void OVWidgetPrivate::passOnMouse(const QMouseEvent& event) {
    if (orphaned)
        return;
    // The surface fills the owner, and the native window its container.
    const QPointF local = positionOf(event) + QPointF(surface->widget()->pos());
    const QPointF scene = local + QPointF(owner.mapTo(owner.window(), QPoint()));
    withCopy(
        event, [this](QMouseEvent& copy) { passOn(copy); }, event.type(), local, scene,
        globalPositionOf(event), event.button(), event.buttons(), event.modifiers(),
        event.source());
}

void OVWidgetPrivate::inputWheel(const QWheelEvent& event) {
    if (orphaned)
        return;
    QScopedValueRollback<int> call(surfaceCalls, surfaceCalls + 1);
    // The toolkit passes no wheel event that it did not make itself on to
    // the parents: the copy goes up the way its own would.
    QPointF local = event.position() + QPointF(surface->widget()->pos());
    for (QPointer<QWidget> to = &owner; to;) {
        const auto send = [&](QWheelEvent& copy) {
            copy.setAccepted(true); // as the toolkit delivers it
            inputRecorded = false;
            return QCoreApplication::sendEvent(to, &copy) && copy.isAccepted();
        };
        const bool taken = withCopy(event, send, local, event.globalPosition(), event.pixelDelta(),
                                    event.angleDelta(), event.buttons(), event.modifiers(),
                                    event.phase(), event.inverted(), event.source());
        if (taken || orphaned || !to || to->isWindow() ||
            to->testAttribute(Qt::WA_NoMousePropagation))
            return;
        // Consumed by a filter of the owner, which Qt 5 leaves ignored.
        if (to == &owner && owner.isEnabled() && !inputRecorded)
            return;
        local += QPointF(to->pos());
        to = to->parentWidget();
    }
}

void OVWidgetPrivate::passOn(QEvent& event) {
    if (orphaned)
        return;
    // A filter or a handler of the owner may delete it.
    QScopedValueRollback<int> call(surfaceCalls, surfaceCalls + 1);
    event.setAccepted(true);
    QCoreApplication::sendEvent(&owner, &event);
}

bool OVWidgetPrivate::isInput(const QEvent& event) {
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

void OVWidgetPrivate::recordInput(QEvent& event) {
    inputRecorded = true;
    const int height = surface->pixelSize().height();
    std::unique_lock<std::mutex> lock(inputLock);
    switch (event.type()) {
    case QEvent::KeyPress:
        input.keyPress(static_cast<QKeyEvent&>(event));
        break;
    case QEvent::KeyRelease:
        input.keyRelease(static_cast<QKeyEvent&>(event));
        break;
    // The double click is the second press.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        input.mousePress(static_cast<QMouseEvent&>(event), height);
        break;
    case QEvent::MouseButtonRelease:
        input.mouseRelease(static_cast<QMouseEvent&>(event), height);
        break;
    case QEvent::MouseMove:
        input.mouseMove(static_cast<QMouseEvent&>(event), height);
        break;
    case QEvent::Wheel:
        lock.unlock();
        Q_EMIT owner.wheelRotates(InputState::wheelDegrees(static_cast<QWheelEvent&>(event)));
        break;
    default:
        return;
    }
    if (lock.owns_lock())
        lock.unlock();
    // A slot of the wheel's signal may have deleted the owner.
    if (frameOnInput && !orphaned)
        requestFrameFromAnyThread();
}

void OVWidgetPrivate::inputFocusLost() {
    const std::lock_guard<std::mutex> lock(inputLock);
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

void OVWidgetPrivate::requireFrameThread(const char* operation) const {
    if (!threaded || !RenderThread::isCurrent())
        requireOwnThread(operation);
}

void OVWidgetPrivate::showCursor(bool show) {
    if (threaded && RenderThread::isCurrent()) {
        guiCalls->post([this, show] { showCursor(show); });
        return;
    }
    const Qt::CursorShape shape = show ? Qt::ArrowCursor : Qt::BlankCursor;
    owner.setCursor(shape);
    if (surface) // gone in a slot of the destructor's finishedRendering
        surface->setCursorShape(shape);
    cursorHidden = !show;
    if (show)
        releasePointer();
}

int OVWidgetPrivate::mouseX() {
    return readInput([](const InputState& state) { return state.getMouseX(); });
}

int OVWidgetPrivate::mouseY() {
    return readInput([](const InputState& state) { return state.getMouseY(); });
}

bool OVWidgetPrivate::keyHeld(int key) {
    return readInput([key](const InputState& state) { return state.hasKey(key); });
}

bool OVWidgetPrivate::mouseKeyHeld(MouseButton button) {
    return readInput([button](const InputState& state) { return state.hasMouseKey(button); });
}

QSize OVWidgetPrivate::areaSize() const {
    return threaded ? surface->pixelSize() : owner.size();
}

void OVWidgetPrivate::stopRendering() {
    onFrameThread([this] {
        makeContextCurrent();
        cycle.stop();
    });
}

void OVWidgetPrivate::setMousePointer(int x, int y) {
    if (!pointerWarps) {
        followPointer(cycle.clockSeconds(), x, y);
        return;
    }
    // The pointer's move comes back as a move event of the surface, so the
    // next call measures how far the user moved it away from (x, y).
    const auto move = [this, x, y] {
        const QPoint bottomLeft = owner.mapToGlobal(QPoint(0, owner.height() - 1));
        QCursor::setPos(owner.screen(), PointerWarp::screenTarget(bottomLeft, x, y));
    };
    if (threaded && !RenderThread::isCurrent()) {
        // The warp's measure belongs to the frames' thread, from where the
        // pointer is now; this caller moves it at once and reads the delta
        // it made.
        const int mouseX = owner.getMouseX();
        const int mouseY = owner.getMouseY();
        bool warped = false;
        onFrameThread([&] {
            warped = warp.warp(cycle.clockSeconds(), mouseX, mouseY, x, y);
            const std::lock_guard<std::mutex> lock(inputLock);
            lastFrame.mouseDeltaX = warp.getMouseDeltaX();
            lastFrame.mouseDeltaY = warp.getMouseDeltaY();
        });
        if (!warped)
            return;
        // A listener's move still on its way would undo this one.
        if (warpPosted)
            skipPostedWarp = true;
        move();
        return;
    }
    const bool later = threaded;
    // The GUI thread moves the pointer later: one move on its way at a time,
    // as a later one would undo a move of the user's made since the frame's
    // snapshot.
    if (later && warpPosted)
        return;
    // On the render thread, never through a subclass whose destructor may be
    // under way.
    const int mouseX = later ? this->mouseX() : owner.getMouseX();
    const int mouseY = later ? this->mouseY() : owner.getMouseY();
    if (!warp.warp(cycle.clockSeconds(), mouseX, mouseY, x, y))
        return;
    if (!later) {
        move();
        return;
    }
    if (mouseX == x && mouseY == y)
        return;
    warpPosted = true;
    guiCalls->post([this, move] {
        if (!std::exchange(skipPostedWarp, false))
            move();
        warpPosted = false;
    });
}

bool OVWidgetPrivate::onRenderThread() const {
    return threaded && QThread::currentThread() != owner.thread();
}

OVWidgetPrivate::FrameReadings OVWidgetPrivate::frameReadings() {
    if (!threaded || onRenderThread())
        return {cycle.getTime(), cycle.getDeltaTime(), warp.getMouseDeltaX(),
                warp.getMouseDeltaY()};
    const std::lock_guard<std::mutex> lock(inputLock);
    return lastFrame;
}

void OVWidgetPrivate::destroyOwner(std::unique_ptr<OVWidgetPrivate>& self) {
    // A threaded widget is deleted only from the GUI thread, never from its
    // callbacks, which run on the render thread.
    const bool inside = surfaceCalls > 0 || (!threaded && cycle.isInCallbacks());
    onFrameThread([this] {
        renderEvery(-1);
        holdFinished = true;
        makeContextCurrent();
        cycle.shutdown();
        if (!threaded)
            return;
        surface->endFrames();
        CallTarget* ending = nullptr;
        {
            const std::lock_guard<std::mutex> lock(frameObjectLock);
            ending = std::exchange(frameObject, nullptr);
        }
        delete ending;
    });
    if (threaded)
        RenderThread::release();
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
    // The render thread reads the size of its frame, not the widget's.
    if (onRenderThread())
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
    if (!orphaned)
        guiCalls->post([failure] { std::rethrow_exception(failure); });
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
    // announces it on the GUI thread.
    if (painting || threaded)
        guiCalls->post([this] { Q_EMIT owner.finishedRendering(); });
    else
        Q_EMIT owner.finishedRendering();
}

} // namespace ov
