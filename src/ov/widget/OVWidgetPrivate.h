#ifndef OV_WIDGET_OVWIDGETPRIVATE_H
#define OV_WIDGET_OVWIDGETPRIVATE_H

#include "ov/widget/frame/FrameClient.h"
#include "ov/widget/input/InputState.h"
#include "ov/widget/input/PointerWarp.h"
#include "ov/widget/input/RelativeMotion.h"
#include "ov/widget/core/RenderCycle.h"
#include "ov/widget/surface/RenderSurface.h"
#include "ov/widget/surface/SurfaceHost.h"
#include "ov/widget/thread/FrameThread.h"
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
class QPainter;
class QSocketNotifier;
class QWidget;
class QWindow;

namespace ov {

class OVWidget;
class WaylandPointerLock;
class XRelativePointer;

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
    void inputClicked() override;
    void inputMouseDoubleClick(const QMouseEvent& event) override;
    void inputMouseRelease(const QMouseEvent& event) override;
    void inputMouseMove(const QMouseEvent& event) override;
    void inputWheel(const QWheelEvent& event) override;
    void inputFocusLost() override;
    void inputFocusChange(const QFocusEvent& event) override;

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
        if (frameThread.isRenderThread())
            listenerCalls.add(std::move(call), painting, frameThread.viewTarget());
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
    void setOverlay(std::function<void(QPainter&)> paint);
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
    // What a query reads: on the render thread the snapshot of the frame
    // under way, which the input does not stop for; on the GUI thread the
    // input as it stands, which that thread alone records.
    template <typename Read> auto readInput(Read read) {
        if (!frameThread.isOn() || frameThread.isRenderThread())
            return read(frameThread.isOn() ? polledInput : input);
        const std::lock_guard<std::mutex> lock(inputLock);
        return read(input);
    }
    // From a listener too: on the GUI thread, where the toolkit needs it.
    void showCursor(bool show);
    // The relative mouse mode, from the owner or a listener: carried out on
    // the GUI thread, which holds the cursor.
    void setRelativeMouse(bool on);
    // At the start of each frame, on the frames' thread: the motion the
    // frame reads in the relative mode.
    void relativeFrameStarted();
    // What getMouseDeltaX/Y read of the frame under way (or the last one).
    QPointF frameMouseDelta() const;
    // Where the motion comes from now; None with the mode off or the pointer let go.
    RelativeSource relativeSource();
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

    // Each field says which thread it belongs to. "The frames' thread's":
    // that of FrameThread, reached from the GUI thread only through
    // frameThread.run(), which hands over what either side wrote. "The GUI
    // thread's": never read by a frame of the render thread. Any other is
    // atomic or locked.
    OVWidget& owner;
    // Written where the context is made, on either thread, and read by the
    // frames of the render thread: atomic.
    std::atomic<bool> contextReady{false};
    bool painting = false; // the frames' thread's
    // Calls from the surface under way, which continue after a slot or a
    // listener may have deleted the owner. The GUI thread's alone: a threaded
    // owner goes only once the render thread's frames have ended.
    int surfaceCalls = 0;
    // The owner is gone; the surface's calls still to come are ignored. The
    // GUI thread's: a threaded owner is never orphaned.
    bool orphaned = false;
    // The owner's destructor announces the stop itself, after the teardown:
    // written in its last call on the frames' thread, read once it returned.
    bool holdFinished = false;
    bool finishHeld = false;
    // One more for every context the surface gets; read by the host while a
    // threaded widget kind's render thread takes up a new one.
    std::atomic<unsigned long> contextGeneration{0};
    QSize reshapedSize; // and in device pixels: what listeners were last told; the frames' thread's
    QSize reshapedDeviceSize;
    // The callbacks' area while frameThread.isOn(); outlives the cycle. The owner makes
    // it, as it stands above this state and answers from it.
    std::unique_ptr<OVRenderArea, void (*)(OVRenderArea*)> frameArea{nullptr, nullptr};
    RenderCycle cycle; // the frames' thread's, as the pacing below and the warp
    std::function<void(QPainter&)> overlay;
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
    // The GUI thread's, these four, as the cursor and pointer fields at the end.
    bool frameOnInput = false;  // every recorded input event asks for a frame
    bool inputRecorded = false; // by the owner's event(), since the last event passed on
    int swapsAfterPaint = 0;    // frames whose frameSwapped waits for the toolkit's paint
    int announcing = 0;         // frameSwapped emissions under way
    std::int64_t exactPeriod =
        0; // of the exact group driving it, in ns, else 0: the frames' thread's
    // Recorded on the GUI thread; the render thread's frames take their
    // snapshot of it, polledInput, under the lock.
    InputState input;
    std::mutex inputLock;
    InputState polledInput;  // the render thread's
    FrameReadings lastFrame; // under inputLock
    // Where the frames are drawn, and the one place that tells which thread a
    // caller is on.
    FrameThread frameThread;
    std::atomic<bool> swapPosted{false}; // frameSwapped, on its way to the GUI thread
    std::atomic<bool> warpPosted{false}; // a pointer's move, on its way to the GUI thread
    bool skipPostedWarp = false;         // the GUI thread's: a host's move came since
    PointerWarp warp;
    // Owned by the widget tree, through surface->widget(); cleared by the GUI
    // thread once the frames have ended.
    RenderSurface* surface;
    // Whether QCursor::setPos moves the pointer; it does not on Wayland.
    bool pointerWarps = true;
    bool cursorHidden = false;
    QPoint lookTarget;
    std::unique_ptr<WaylandPointerLock> pointerLock; // made at the first need
    bool pointerLockTried = false;
    // The relative mouse mode: as last asked for, on either thread; as
    // carried out on the GUI thread, which alone writes the rest; and whether
    // the pointer is held, so that its motion counts. The frames read them.
    std::atomic<bool> relativeWanted{false};
    std::atomic<bool> relativeOn{false};
    std::atomic<bool> relativeHeld{false};
    std::atomic<bool> relativeFresh{false}; // held anew: the frames forget where it was
    std::atomic<double> relativeRatio{1.0}; // device pixels per pixel where it is held
    // Made on the frames' thread at the first hold, which reads it at once.
    std::unique_ptr<XRelativePointer> xPointer;
    bool xPointerTried = false;
    std::unique_ptr<QSocketNotifier> xPointerInput; // before xPointer goes
    // The frames' thread's: whether the frame under way reads relative
    // motion, the motion, and where the followed pointer was.
    bool relativeFrame = false;
    QPointF relativeDelta;
    bool followKnown = false;
    QPoint followed;

private:
    void passOn(QEvent& event);
    void passOnKey(const QKeyEvent& event);
    void passOnMouse(const QMouseEvent& event);
    void emitFinished();
    QWindow* pointerWindow() const;
    void lockPointer();
    void applyRelativeMouse();
    void holdPointer();
    void letPointerGo();
    // The spot the pointer is held at, in the top-level's X window: `anew`
    // for a new hold, else where the view has moved or grown since.
    void placeHold(bool anew);
    void applyCursor();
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
