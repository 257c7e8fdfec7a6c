#ifndef OV_WIDGET_RENDERTHREAD_H
#define OV_WIDGET_RENDERTHREAD_H

#include <functional>

class QObject;
class QThread;

namespace ov {

// The one render thread of the application, which every threaded view shares:
// its event loop runs the frame driver of that thread, which serves the views
// in turn. It starts with the first view that takes it and is joined when the
// last one lets it go.
class RenderThread {
public:
    static void acquire();
    static void release();
    static QThread* thread();
    static bool isCurrent();

    // Runs `call` on the render thread and returns once it has, passing its
    // exception on. The render thread never waits for the GUI thread, so the
    // GUI thread may always wait for it.
    static void run(QObject& target, const std::function<void()>& call);
};

} // namespace ov

#endif
