#ifndef OV_WIDGET_POINTERWARP_H
#define OV_WIDGET_POINTERWARP_H

#include "ov/engine/Vector.h"

#include <QPoint>

#include <array>
#include <cstddef>

namespace ov {

// The smoothed pointer displacement of mouse-look control. Each accepted
// warp records how far the pointer had moved away from the warp target and
// publishes the mean of the newest displacements; moving the pointer itself
// is left to the surface's owner. Where the pointer cannot be moved, the
// displacement is measured from where the pointer was left instead, or
// taken from a locked pointer's relative motion.
class PointerWarp {
public:
    static constexpr std::size_t maxHistory = 5;

    // Records the displacement of the pointer at (mouseX, mouseY) from the
    // target (x, y) at `now` seconds of the frame clock, unless the last
    // accepted call is less than 10 ms ago. Returns whether it was accepted,
    // that is whether the pointer is to be moved.
    bool warp(double now, int mouseX, int mouseY, int x, int y);
    // The same, for a pointer that stays where it is: the displacement is
    // its move since the last accepted call (none the first time).
    bool follow(double now, int mouseX, int mouseY);
    // The same, for the relative motion (x right, y up) of a pointer that is
    // held in place; the caller keeps the motion of a refused call for the next.
    bool move(double now, float dx, float dy);

    double getMouseDeltaX() const { return mouseDeltaX; }
    double getMouseDeltaY() const { return mouseDeltaY; }

    // The screen position of the target (x, y), y upwards, on a surface whose
    // bottom-left pixel is at `bottomLeft` on the screen; clamped to the int
    // range, however far off the target is.
    static QPoint screenTarget(QPoint bottomLeft, int x, int y);

private:
    // Whether a call at `now` is honoured; it then counts as the last one.
    bool due(double now);
    // Appends the sample and publishes the smoothed displacement.
    void record(const Vector& sample);

    double lastWarpTime = 0.0;
    // Oldest first; a fixed array, since a warp comes with every frame.
    std::array<Vector, maxHistory> warpHistory{};
    std::size_t historyCount = 0;
    double mouseDeltaX = 0.0;
    double mouseDeltaY = 0.0;
    // Where the last accepted call left the pointer.
    bool restingKnown = false;
    int restingX = 0;
    int restingY = 0;
};

} // namespace ov

#endif
