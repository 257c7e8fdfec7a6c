#ifndef OV_WIDGET_FRAMEHANDOVER_H
#define OV_WIDGET_FRAMEHANDOVER_H

#include <QSize>

#include <array>
#include <mutex>

typedef struct __GLsync* GLsync;

namespace ov {

// Frames that the render thread draws in a context of its own, shown by the
// GUI thread's context of the same share group: three textures, one being
// drawn, the last finished one, and the one shown. Neither thread waits for
// the other: the GUI thread shows the last finished frame, and its context
// waits for that frame's commands on the driver's side only, as the render
// thread's waits for the last read of a texture before drawing into it again.
class FrameHandOver {
public:
    FrameHandOver() = default;
    FrameHandOver(const FrameHandOver&) = delete;
    FrameHandOver& operator=(const FrameHandOver&) = delete;

    // Render thread, its context current: the frame in `framebuffer` (of
    // that context, samples resolved here) becomes the last finished one.
    void finishFrame(unsigned framebuffer, const QSize& deviceSize);
    // GUI thread, its context current: draws the last finished frame into
    // `target`, scaled to `deviceSize`. False while there is none.
    bool show(unsigned target, const QSize& deviceSize);
    // Render thread, its context current, after the last frame.
    void releaseRender();
    // Render thread, its context lost: the objects are left to the driver.
    void forget();
    // The GUI thread's context was made anew: its framebuffer object is gone.
    void guiContextChanged() { readFramebuffer = 0; }

private:
    struct Slot {
        unsigned texture = 0;
        unsigned framebuffer = 0; // of the render thread's context
        QSize size;
        GLsync drawn = nullptr; // set once the frame's commands are queued
        GLsync read = nullptr;  // set once the GUI thread's read of it is queued
    };
    std::array<Slot, 3> buffers;
    int drawing = 0; // the render thread's
    int shown = 2;   // the GUI thread's
    std::mutex lock;
    int finished = 1; // under lock
    bool fresh = false;
    unsigned readFramebuffer = 0; // of the GUI thread's context
};

} // namespace ov

#endif
