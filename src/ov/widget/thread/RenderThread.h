#ifndef OV_WIDGET_RENDERTHREAD_H
#define OV_WIDGET_RENDERTHREAD_H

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
};

} // namespace ov

#endif
