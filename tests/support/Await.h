#ifndef OV_TESTS_AWAIT_H
#define OV_TESTS_AWAIT_H

// Runs the event loop until a condition holds or the time is up. Unlike
// QTRY_*, whose waits sleep between passes of the loop, this keeps the loop
// turning, so that frame deadlines are served when they come.

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace ovtest {

inline bool await(const std::function<bool()>& condition, int timeoutMilliseconds) {
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

} // namespace ovtest

#endif
