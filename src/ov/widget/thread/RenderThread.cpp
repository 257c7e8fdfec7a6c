/*
 * Keeps one thread for all its users by counting them: the first acquire() starts it, the last
 * release() ends it.
 */
#include "ov/widget/thread/RenderThread.h"

#include <QThread>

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
    // With two users, the first release leaves 1 and the thread runs on; the second joins it.
    if (--users > 0)
        return;
    renderThread->quit();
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

} // namespace ov
