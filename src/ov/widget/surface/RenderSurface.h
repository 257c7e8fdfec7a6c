#ifndef OV_WIDGET_RENDERSURFACE_H
#define OV_WIDGET_RENDERSURFACE_H

#include <Qt>

#include <functional>

class QImage;
class QOpenGLContext;
class QSize;
class QSurfaceFormat;
class QWidget;

namespace ov {

class FrameThread;

// What the widget needs of its GL surface, whichever kind it is. The surface
// lives in the widget tree through widget(), which owns it.
class RenderSurface {
public:
    // Makes the surface's own context current, if it has one yet: on an
    // offscreen surface where the window's is gone already.
    virtual void makeContextCurrent() = 0;
    // Paints a frame at once, if the surface is on screen.
    virtual void paintNow() = 0;
    // Gives the surface the keyboard, and leaves it there if it has it.
    virtual void takeKeyboardFocus() = 0;
    // What goes into the widget's layout, and holds the keyboard focus for it
    // as its focus proxy. It shows the owner's cursor while the listeners
    // show the cursor.
    virtual QWidget* widget() = 0;
    virtual QSize pixelSize() const = 0;
    virtual QSize devicePixelSize() const = 0;
    virtual double pixelRatio() const = 0;
    // The framebuffer object that draws to the surface.
    virtual unsigned defaultFramebuffer() const = 0;
    virtual bool isContextCurrent() const = 0;
    // Null until the surface has one.
    virtual QOpenGLContext* glContext() const = 0;

    // The format takes effect only while the surface does not exist yet: the
    // window system picks its pixel format when it is made.
    virtual bool isCreated() const = 0;
    virtual void requestFormat(const QSurfaceFormat& format) = 0;
    // The requested format until the context exists, then what it got.
    virtual QSurfaceFormat obtainedFormat() const = 0;
    // The last frame at device pixels, resolved and the right way up; a null
    // image before the surface was first shown. From inside a listener's
    // callback it is what is drawn so far; elsewhere a frame is drawn first
    // where none is held to read.
    virtual QImage grabFramebuffer() = 0;

    // For a host whose widget goes while the toolkit is inside a call of this
    // surface: the surface leaves the widget tree at once and deletes itself
    // once the toolkit has returned. The host lives until then. windowGoing:
    // the surface's window goes as well (or is the host itself).
    virtual void release(bool windowGoing) = 0;

    // Frames drawn on the render thread, where `frames` lives: the GUI thread
    // publishes the surface's state and asks for a frame through `request`.
    // Null: frames on the GUI thread.
    virtual void setThreaded(FrameThread* frames, std::function<void()> request) = 0;
    // On the render thread, after the last frame: the context goes there.
    virtual void endFrames() = 0;

protected:
    ~RenderSurface() = default;
};

} // namespace ov

#endif
