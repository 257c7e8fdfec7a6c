#ifndef OV_WIDGET_CALLTARGET_H
#define OV_WIDGET_CALLTARGET_H

#include <QObject>

#include <functional>

namespace ov {

// Runs calls on its thread, handed over from any thread through that
// thread's event queue; the calls still queued go with it. What a thread
// wrote before a hand-over is seen by the call, and what the call wrote by a
// thread that waited for it, in a way that a race detector sees too: it does
// not see into the toolkit's queues.
class CallTarget : public QObject {
public:
    using QObject::QObject;

    // At the next turn of the event loop of the target's thread. A call's
    // exception leaves through that event loop.
    void post(std::function<void()> call);
    // At once on the target's thread; else queued, waiting for it and
    // passing its exception on. The target's thread must not wait for the
    // caller's meanwhile.
    void run(const std::function<void()>& call);

protected:
    bool event(QEvent* event) override;
};

} // namespace ov

#endif
