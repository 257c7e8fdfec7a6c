/*
 * Carries a closure to the thread that a QObject lives on, as an event of its own type: post()
 * queues it, and event() unpacks and calls it there. run() builds on post() and blocks on a
 * condition variable in its own stack frame until the call has returned or thrown.
 */
#include "ov/widget/thread/CallTarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace ov {

namespace {

const QEvent::Type callType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct CallEvent : QEvent {
    explicit CallEvent(std::function<void()> call) : QEvent(callType), call(std::move(call)) {}
    std::function<void()> call;
};

} // namespace

void CallTarget::post(std::function<void()> call) {
    auto* event = new CallEvent(std::move(call));
#if defined(__SANITIZE_THREAD__)
    __tsan_release(this);
#endif
    QCoreApplication::postEvent(this, event);
}

void CallTarget::run(const std::function<void()>& call) {
    // Queuing here would block the very event loop that has to deliver the call.
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    std::mutex lock;
    std::condition_variable doneChanged;
    bool done = false;
    std::exception_ptr failure;
    // Capturing by reference holds because run() does not return before `done` is set.
    post([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        // Under the lock: the caller's stack frame goes once it sees `done`.
        const std::lock_guard<std::mutex> hold(lock);
        done = true;
        doneChanged.notify_one();
    });
    std::unique_lock<std::mutex> hold(lock);
    // The predicate also covers a call that finished before this wait began.
    doneChanged.wait(hold, [&] { return done; });
    if (failure)
        std::rethrow_exception(failure);
}

bool CallTarget::event(QEvent* event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(this);
#endif
    if (event->type() != callType)
        return QObject::event(event);
    static_cast<CallEvent*>(event)->call();
    return true;
}

} // namespace ov
