#ifndef OV_TESTS_GUICALL_H
#define OV_TESTS_GUICALL_H

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <mutex>
#include <utility>

namespace ovtest {

// Runs a listener's call of a widget operation where those belong: at once
// on the widget's thread, else posted to it, as a listener on the render
// thread must. The lock shows the hand-over to the race detector, which does
// not see into the toolkit's queues.
template <typename Call> void onWidgetThread(QObject& widget, Call call) {
    if (QThread::currentThread() == widget.thread()) {
        call();
        return;
    }
    static std::mutex handOver;
    const std::lock_guard<std::mutex> posting(handOver);
    QMetaObject::invokeMethod(
        &widget,
        [call = std::move(call)]() mutable {
            { const std::lock_guard<std::mutex> posted(handOver); }
            call();
        },
        Qt::QueuedConnection);
}

} // namespace ovtest

#endif
