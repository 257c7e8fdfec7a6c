/*
 * Counts the users of one QThread, started for the first and joined after the last, and carries
 * calls over to it.
 */
#include "RenderThread.h"

#include <QMetaObject>
#include <QThread>

#include <exception>

namespace ov {

namespace {

QThread* renderThread = nullptr;
int users = 0;

} // namespace

void RenderThread::acquire() {
    if (users++ > 0)
        return;
    renderThread = new QThread;
    renderThread->setObjectName(QStringLiteral("ov render"));
    renderThread->start();
}

void RenderThread::release() {
    if (--users > 0)
        return;
    renderThread->quit();
    // Deleting a running QThread is fatal, so the join comes first.
    renderThread->wait();
    delete renderThread;
    renderThread = nullptr;
}

QThread* RenderThread::thread() {
    return renderThread;
}

bool RenderThread::isCurrent() {
    return renderThread && QThread::currentThread() == renderThread;
}

void RenderThread::run(QObject& target, const std::function<void()>& call) {
    // A blocking queued call to the current thread would deadlock.
    if (isCurrent()) {
        call();
        return;
    }
    std::exception_ptr failure;
    // Runs in the target's own thread; exceptions must not cross Qt's event loop, so a pointer
    // carries them back.
    QMetaObject::invokeMethod(
        &target,
        [&] {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ov
