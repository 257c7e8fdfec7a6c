#ifndef OV_WIDGET_RELATIVEMOTION_H
#define OV_WIDGET_RELATIVEMOTION_H

#include <QPointF>

#include <mutex>

namespace ov {

// The pointer's motion of the relative mouse mode, added as it comes and
// taken once a frame: every motion goes into exactly one take, whichever
// thread adds it and whichever takes it.
class RelativeMotion {
public:
    void add(QPointF motion) {
        const std::lock_guard<std::mutex> hold(lock);
        sum += motion;
    }
    // The motion since the last take.
    QPointF take() {
        const std::lock_guard<std::mutex> hold(lock);
        const QPointF taken = sum;
        sum = QPointF();
        return taken;
    }

private:
    std::mutex lock;
    QPointF sum;
};

// Where a frame's motion comes from, by what the platform offers.
enum class RelativeSource {
    None,      // the mode is off, or the pointer let go
    RawMotion, // X11: the device's own motion through XInput 2, which no warp makes
    Warp,      // X11: the pointer's position against the spot, put back every frame
    Lock,      // Wayland: the locked pointer's relative motion
    Follow     // the pointer's events, where it can be neither moved nor locked
};

} // namespace ov

#endif
