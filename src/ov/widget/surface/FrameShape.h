#ifndef OV_WIDGET_FRAMESHAPE_H
#define OV_WIDGET_FRAMESHAPE_H

#include "ov/widget/thread/FrameThread.h"

#include <QSize>

#include <functional>
#include <mutex>
#include <utility>

namespace ov {

// What a surface's frame draws at, the one hand-over of a surface's state:
// published by the GUI thread, taken at the start of each frame by the thread
// that draws it. With the render thread off both are the GUI thread. The
// surfaces tell the render thread from the GUI thread here.
class FrameShape {
public:
    struct Shape {
        bool exposed = false;
        bool surfaceGone = false; // the window's native surface is going
        QSize size;
        double ratio = 1.0;
        unsigned resizes = 0; // resize events so far
    };

    // Set on the GUI thread before the surface exists, so before any frame of
    // the render thread; ended by the render thread's last call, which the
    // GUI thread waits for. Both threads read it as it stands.
    void setThread(FrameThread* frames, std::function<void()> request) {
        thread = frames;
        requestFrame = frames ? std::move(request) : nullptr;
    }
    void endThread() { setThread(nullptr, nullptr); }
    // Null: the frames are drawn on the GUI thread.
    FrameThread* frames() const { return thread; }
    bool threaded() const { return thread != nullptr; }
    bool onRenderThread() const { return thread && FrameThread::isSharedRenderThread(); }
    // Where the frames are drawn, waiting for it.
    void run(const std::function<void()>& call) const {
        if (thread)
            thread->run(call);
        else
            call();
    }
    // Asks the render thread for a frame at what was published.
    void request() const {
        if (requestFrame)
            requestFrame();
    }

    template <typename Change> void publish(Change change) {
        const std::lock_guard<std::mutex> hold(lock);
        change(published);
    }
    // The GUI thread's, which alone writes it.
    const Shape& lastPublished() const { return published; }
    // At the start of a frame, on the thread that draws it.
    const Shape& take() {
        const std::lock_guard<std::mutex> hold(lock);
        current = published;
        return current;
    }
    // What the frame under way draws at; on the render thread, also between
    // its frames.
    const Shape& frame() const { return current; }
    // The render thread reads the shape of its frame; the GUI thread the
    // surface as it stands.
    QSize size(const QSize& live) const { return onRenderThread() ? current.size : live; }
    double ratio(double live) const { return onRenderThread() ? current.ratio : live; }

    // Also guards what a surface hands over beside the shape.
    mutable std::mutex lock;

private:
    FrameThread* thread = nullptr;
    std::function<void()> requestFrame;
    Shape published;
    Shape current;
};

} // namespace ov

#endif
