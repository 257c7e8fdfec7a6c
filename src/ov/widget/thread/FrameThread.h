#ifndef OV_WIDGET_FRAMETHREAD_H
#define OV_WIDGET_FRAMETHREAD_H

#include "ov/widget/thread/CallTarget.h"

#include <atomic>
#include <functional>
#include <mutex>

class QObject;
class QThread;

namespace ov {

// Where one view's frames are drawn: the shared render thread while the view
// has it on, else the view's own thread. The one place that asks which thread
// a caller is on.
//
// Switched on and off by the view's thread only, before its surface exists,
// when no frame reads it; ended by the last call on the render thread, which
// the view's thread waits for. A frame request from any other thread reads
// the state under `lock`, and every write takes it.
class FrameThread {
public:
    // Calls for the view's thread go to a child of `owner`: dropped with it.
    explicit FrameThread(QObject& owner);
    FrameThread(const FrameThread&) = delete;
    FrameThread& operator=(const FrameThread&) = delete;

    // `setUp` runs before a request of another thread can reach the render
    // thread; the calls still queued there go with the switch off, and
    // `dropped` runs under the lock that requests take.
    void switchOn(const std::function<void()>& setUp);
    void switchOff(const std::function<void()>& dropped);
    // On the render thread, the view's last call there; after it no call or
    // request reaches that thread. The view's thread then lets it go.
    void end();
    void releaseEnded();

    bool isOn() const { return on; }
    // The caller is the render thread, drawing this view's frames.
    bool isRenderThread() const { return on && isSharedRenderThread(); }
    // The caller is the render thread, whichever views it draws: for what
    // knows already that its view's frames are there.
    static bool isSharedRenderThread();
    // The caller is the view's own thread.
    bool isViewThread() const;
    // Where the objects of the frames live.
    QThread* thread() const;

    // Where the frames are drawn, waiting for it: at once on that thread,
    // else between two of its frames.
    void run(const std::function<void()>& call);
    // Posted to where the frames are drawn.
    CallTarget& target() { return on ? *frames : *view; }
    // At the next turn of the view's thread.
    void postToView(std::function<void()> call) { view->post(std::move(call)); }
    CallTarget& viewTarget() { return *view; }

    enum class Caller { framesThread, otherThread, framesEnded };
    // From any thread: `call(caller, target)` under the lock, with the
    // target that frame requests go to.
    template <typename Call> void fromAnyThread(Call call) {
        const std::lock_guard<std::mutex> hold(lock);
        if (on && !frames)
            return call(Caller::framesEnded, *view);
        CallTarget& to = target();
        call(onThreadOf(to) ? Caller::framesThread : Caller::otherThread, to);
    }

private:
    static bool onThreadOf(const CallTarget& target);

    // Read by the render thread's calls still queued when it is switched off.
    std::atomic<bool> on{false};
    CallTarget* frames = nullptr; // on the render thread while on
    CallTarget* view;             // the owner's child, on its thread
    std::mutex lock;
};

} // namespace ov

#endif
