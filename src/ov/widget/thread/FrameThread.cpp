/*
 * Routes a view's calls to one of two CallTargets, the view's own or one living on the shared
 * render thread. `on` selects between them, and `frames` is replaced under the lock that
 * fromAnyThread() takes.
 */
#include "ov/widget/thread/FrameThread.h"

#include "ov/widget/thread/RenderThread.h"

#include <QThread>

#include <utility>

namespace ov {

FrameThread::FrameThread(QObject& owner) : view(new CallTarget(&owner)) {}

void FrameThread::switchOn(const std::function<void()>& setUp) {
    RenderThread::acquire();
    auto* made = new CallTarget;
    made->moveToThread(RenderThread::thread());
    setUp();
    // Published only after setUp(), so that no request finds the target earlier.
    const std::lock_guard<std::mutex> hold(lock);
    frames = made;
    on = true;
}

void FrameThread::switchOff(const std::function<void()>& dropped) {
    CallTarget* ending = nullptr;
    {
        const std::lock_guard<std::mutex> hold(lock);
        ending = std::exchange(frames, nullptr);
        on = false;
        dropped();
    }
    // Run after the lock is let go: a call on the render thread that wants the lock could
    // otherwise never finish while this thread waits.
    ending->run([ending] { delete ending; });
    RenderThread::release();
}

void FrameThread::end() {
    CallTarget* ending = nullptr;
    {
        const std::lock_guard<std::mutex> hold(lock);
        // `on` stays true, which together with the null target makes fromAnyThread() report
        // framesEnded.
        ending = std::exchange(frames, nullptr);
    }
    delete ending;
}

void FrameThread::releaseEnded() {
    RenderThread::release();
}

bool FrameThread::isSharedRenderThread() {
    return RenderThread::isCurrent();
}

bool FrameThread::isViewThread() const {
    return QThread::currentThread() == view->thread();
}

QThread* FrameThread::thread() const {
    return on ? RenderThread::thread() : view->thread();
}

void FrameThread::run(const std::function<void()>& call) {
    if (on)
        frames->run(call);
    else
        call();
}

bool FrameThread::onThreadOf(const CallTarget& target) {
    return QThread::currentThread() == target.thread();
}

} // namespace ov
