#ifndef OV_WIDGET_OVWIDGETPRIVATE_H
#define OV_WIDGET_OVWIDGETPRIVATE_H

#include "ov/widget/frame/FrameClient.h"
#include "ov/widget/input/InputState.h"
#include "ov/widget/input/PointerWarp.h"
#include "ov/widget/core/RenderCycle.h"
#include "ov/widget/surface/RenderSurface.h"
#include "ov/widget/surface/SurfaceHost.h"
#include "ov/widget/thread/FrameEndCalls.h"

#include <QEvent>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QOpenGLContext;
class QWidget;
class QWindow;

namespace ov {

class CallTarget;
class OVWidget;
class WaylandPointerLock;

// The state of one OVWidget, and the host of its GL surface.
class OVWidgetPrivate final : public SurfaceHost, public FrameClient {
public:
    // Makes the surface: a native window, or the widget surface.
    OVWidgetPrivate(OVWidget& owner, bool nativeWindow);
    ~OVWidgetPrivate();
    OVWidgetPrivate(const OVWidgetPrivate&) = delete;
    OVWidgetPrivate& operator=(const OVWidgetPrivate&) = delete;

    static OVWidgetPrivate& of(OVWidget& widget);
    static const OVWidgetPrivate& of(const OVWidget& widget);

    // Until a context has passed the check, which throws, no listener is
    // called.
    void initializeGL() override;
    void resizeGL() override;
    bool paintGL() override;
    void frameSwapped() override;
    void frameSwappedAfterPaint() override;
    bool inCallbacks() const override;
    bool announcingFrame() const override;
    bool framesDriven() const override;
    bool holdFrame() override;
    void frameFailed(std::exception_ptr failure) override;
    QOpenGLContext* viewContext(QWidget& widget) const override;

    // The surface's input goes on to the owner in the owner's coordinates, as
    // any widget's does: through its event filters, and to its parents when
    // left ignored. What reaches the owner's event() is recorded.
    void inputKeyPress(const QKeyEvent& event) override;
    void inputKeyRelease(const QKeyEvent& event) override;
    void inputMousePress(const QMouseEvent& event) override;
    void inputMouseDoubleClick(const QMouseEvent& event) override;
    void inputMouseRelease(const QMouseEvent& event) override;
    void inputMouseMove(const QMouseEvent& event) override;
    void inputWheel(const QWheelEvent& event) override;
    void inputFocusLost() override;

    // The events that the owner's event() records.
    static bool isInput(const QEvent& event);
    // Into the input state, or the wheel's signal; then a frame, if asked.
    void recordInput(QEvent& event);

    // Frames from the thread's frame driver at the timer's whole
    // milliseconds, or at the asked seconds while pacing exactly; -1: none.
    void renderEvery(int intervalMilliseconds, float seconds = 0.0f);
    void setExactPacing(bool exact);
    void setPacedRequests(bool paced);
    // With the timer stopped, a request within a period of the last frame's
    // start waits for the period's end; the first after an idle spell draws
    // at the next turn of the loop.
    void requestFrame();
    // From another thread, the requests are coalesced there too and carried
    // out on the widget's.
    void requestFrameFromAnyThread();
    void frameDue() override;
    void requestDue() override;
    // Ends what a frame started: the driver's measure, a paced request asked
    // for during it, the listener's calls for the GUI thread.
    void frameEnded();
    // At the teardown, on the frames' thread.
    void releaseDriver();
    // The period of the screen the view is on, noted on the GUI thread.
    void noteScreen();
    // A pacing call: at once on the GUI thread; a listener's on the render
    // thread is carried out on the GUI thread at the end of its frame.
    template <typename Call> void onGuiThread(Call call) {
        if (onRenderThread())
            listenerCalls.add(std::move(call), painting, *guiCalls);
        else
            call();
    }

    // The list operations, on the frames' thread, with the surface's context
    // current for the listeners' stop and destructor.
    bool addListener(OVRenderListener& listener);
    void removeListener(OVRenderListener& listener);
    void removeAllListeners();
    void setCreateOnNextFrame(bool create);
    void setPreciseClock(bool precise);
    // Settings of the input state, which the render thread's snapshot reads.
    template <typename Change> void changeInput(Change change) {
        const std::lock_guard<std::mutex> lock(inputLock);
        change(input);
    }

    // Listeners free their GL objects in stop and in their destructor: a
    // host's call reaches them with the surface's context current, as a
    // frame does. Inside a callback the context is current already and may
    // have a framebuffer of the listener's bound, which must stay so.
    void makeContextCurrent();

    // setMousePointer where the toolkit cannot move the pointer: the
    // displacement is the pointer's own move, or a locked pointer's motion
    // while the cursor is hidden.
    void followPointer(double now, int x, int y);
    // The cursor is shown again: a locked pointer is let go at (x, y) of
    // the last setMousePointer.
    void releasePointer();
    // Throws ov::Exception (code 3) unless called on the widget's thread:
    // every operation that changes state asks it first, before any change.
    void requireOwnThread(const char* operation) const;
    // The same, where a listener on the render thread may call it as well.
    void requireFrameThread(const char* operation) const;

    // Before the surface exists: frames, the listeners and the pacing move
    // to the render thread, or back.
    void setRenderThread(bool on);
    // Runs `call` where the frames are drawn, waiting for it: at once on
    // that thread, else between two of its frames.
    void onFrameThread(const std::function<void()>& call);
    // What posted frame requests go to: it lives on the frames' thread.
    CallTarget& frameTarget();
    // What a query reads: on the render thread the snapshot of the frame
    // under way, which the input does not stop for; on the GUI thread the
    // input as it stands, which that thread alone records.
    bool onRenderThread() const;
    // The clock and the pointer's delta as a frame saw them: on the render
    // thread, or without it, the frame under way; for the GUI thread of a
    // threaded view, the last one over.
    struct FrameReadings {
        double time = 0.0;
        double deltaTime = 0.0;
        double mouseDeltaX = 0.0;
        double mouseDeltaY = 0.0;
    };
    FrameReadings frameReadings();
    template <typename Read> auto readInput(Read read) {
        if (!threaded || onRenderThread())
            return read(threaded ? polledInput : input);
        const std::lock_guard<std::mutex> lock(inputLock);
        return read(input);
    }
    // From a listener too: on the GUI thread, where the toolkit needs it.
    void showCursor(bool show);
    // The rest of the render area, for the owner and for the render thread's
    // area alike, once each has checked its caller's thread.
    int mouseX();
    int mouseY();
    bool keyHeld(int key);
    bool mouseKeyHeld(MouseButton button);
    // The surface fills the owner; the render thread reads the size of its
    // frame.
    QSize areaSize() const;
    void stopRendering();
    void setMousePointer(int x, int y);

    // The owner's destructor: every listener stopped and deleted while the
    // whole widget exists, then the surface. From inside a call of this
    // widget (a callback, a paint, a slot) the state and the surface stay
    // until that call has returned.
    void destroyOwner(std::unique_ptr<OVWidgetPrivate>& self);

    OVWidget& owner;
    // Written where the context is made, on either thread, and read by the
    // frames of the render thread: atomic.
    std::atomic<bool> contextReady{false};
    bool painting = false;
    // Calls from the surface under way, which continue after a slot or a
    // listener may have deleted the owner. The GUI thread's alone: a threaded
    // owner goes only once the render thread's frames have ended.
    int surfaceCalls = 0;
    // The owner is gone; the surface's calls still to come are ignored.
    bool orphaned = false;
    // The owner's destructor announces the stop itself, after the teardown.
    bool holdFinished = false;
    bool finishHeld = false;
    // One more for every context the surface gets; read by the host while a
    // threaded widget kind's render thread takes up a new one.
    std::atomic<unsigned long> contextGeneration{0};
    QSize reshapedSize; // and in device pixels: what listeners were last told
    QSize reshapedDeviceSize;
    // The callbacks' area while threaded; outlives the cycle. The owner makes
    // it, as it stands above this state and answers from it.
    std::unique_ptr<OVRenderArea, void (*)(OVRenderArea*)> frameArea{nullptr, nullptr};
    RenderCycle cycle;
    int renderInterval = -1; // of the frame driver; -1 while not rendering periodically
    float renderSeconds = 0.0f;
    float exactSeconds = 0.0f; // the last period asked for: requests are paced to it when exact
    bool exactPacing = false;
    bool pacedRequests = true;
    bool pacedRequest = false;    // one waits, with the driver or for this frame's end
    bool driverHolds = false;     // the driver has this one's request entry
    std::int64_t frameStart = -1; // of the last frame, monotonic
    std::atomic<std::int64_t> screenPeriod{16'666'667}; // nanoseconds
    FrameEndCalls listenerCalls;
    // By requestFrame, and no frame has started since. The frames' thread's,
    // but a call that the GUI thread had on its way when the frames moved to
    // the render thread still reads it there: atomic.
    std::atomic<bool> frameRequested{false};
    std::atomic<bool> foreignRequest{false}; // from another thread, on its way
    bool frameOnInput = false;               // every recorded input event asks for a frame
    bool inputRecorded = false;   // by the owner's event(), since the last event passed on
    int swapsAfterPaint = 0;      // frames whose frameSwapped waits for the toolkit's paint
    int announcing = 0;           // frameSwapped emissions under way
    std::int64_t exactPeriod = 0; // nanoseconds of the exact group driving it, else 0
    InputState input;
    // Guards `input` while the render thread takes its snapshot.
    std::mutex inputLock;
    InputState polledInput;
    FrameReadings lastFrame; // under inputLock
    // Set on the owner's thread before the surface exists, when no frame of
    // the render thread reads them; the teardown's last call there clears
    // frameObject while the owner's thread waits for it. A frame request from
    // any thread reads them, and every write makes them, under
    // frameObjectLock.
    bool threaded = false;
    CallTarget* frameObject = nullptr; // on the render thread while threaded
    std::mutex frameObjectLock;
    CallTarget* guiCalls;                // the owner's child, on its thread
    std::atomic<bool> swapPosted{false}; // frameSwapped, on its way to the GUI thread
    std::atomic<bool> warpPosted{false}; // a pointer's move, on its way to the GUI thread
    bool skipPostedWarp = false;         // the GUI thread's: a host's move came since
    PointerWarp warp;
    RenderSurface* surface; // owned by the widget tree, through surface->widget()
    // Whether QCursor::setPos moves the pointer; it does not on Wayland.
    bool pointerWarps = true;
    bool cursorHidden = false;
    QPoint lookTarget;
    std::unique_ptr<WaylandPointerLock> pointerLock; // made at the first need
    bool pointerLockTried = false;

private:
    void passOn(QEvent& event);
    void passOnKey(const QKeyEvent& event);
    void passOnMouse(const QMouseEvent& event);
    void emitFinished();
    QWindow* pointerWindow() const;
    bool isEmpty();
    void prepareCallback();
    void paintFromTimer();
    // Joins the driver's group for the interval and the pacing, or leaves it.
    void drive();
    void answerRequest();
    std::int64_t requestPeriod() const;
};

} // namespace ov

#endif
