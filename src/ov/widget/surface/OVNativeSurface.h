#ifndef OV_WIDGET_OVNATIVESURFACE_H
#define OV_WIDGET_OVNATIVESURFACE_H

#include "ov/widget/surface/FrameShape.h"
#include "ov/widget/surface/RenderSurface.h"
#include "ov/widget/surface/SurfaceInput.h"

#include <QPointer>
#include <QSurfaceFormat>
#include <QWindow>

#include <functional>
#include <mutex>
#include <optional>

class QOffscreenSurface;
class QOpenGLContext;

namespace ov {

class FrameThread;

// The GL surface for full speed: a native window with its own context,
// rendered straight into instead of through an offscreen buffer that the
// toolkit composites. It lives in a window container, which it makes
// itself, and forwards the same hooks and events as the widget surface.
class OVNativeSurface : public SurfaceInput<QWindow>, public RenderSurface {
    Q_OBJECT

public:
    explicit OVNativeSurface(SurfaceHost& host);
    ~OVNativeSurface() override;

    void makeContextCurrent() override;
    void paintNow() override;
    void takeKeyboardFocus() override;
    // The container, which owns this window.
    QWidget* widget() override;
    QSize pixelSize() const override;
    QSize devicePixelSize() const override;
    double pixelRatio() const override;
    unsigned defaultFramebuffer() const override;
    bool isContextCurrent() const override;
    QOpenGLContext* glContext() const override;
    bool isCreated() const override;
    void requestFormat(const QSurfaceFormat& format) override;
    QSurfaceFormat obtainedFormat() const override;
    QImage grabFramebuffer() override;
    void release(bool windowGoing) override;

    void setThreaded(FrameThread* frames, std::function<void()> request) override;
    void endFrames() override;

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void exposeUnderParent();
    // The GUI thread's part of a frame, and the frame.
    bool publishFrame();
    void takeUpContext(bool exposed);
    void drawFrame();

    FrameShape shape;
    unsigned publishedResizes = 0;
    std::optional<QSurfaceFormat> obtained; // by the render thread's context, under shape.lock
    unsigned drawnResizes = 0;
    bool sized = false;
    bool framesEnded = false;           // a threaded surface draws no more
    bool exposedFramePublished = false; // since then a listener may have the context
    // Made and checked when the window is first shown, before it is exposed,
    // or at its first expose.
    void makeContext(bool onWindow);
    bool makeOffscreenCurrent();
    // The container painted into an image, as by QWidget::grab(): the view
    // is a window of its own, which such a paint does not see.
    void paintGrab();
    void watchParent();
    void leaveParentGoing();

    QWidget* container = nullptr;
    QOpenGLContext* context = nullptr;
    // Where the context is checked before the window is exposed, and made
    // current once the window's surface is gone.
    QOffscreenSurface* offscreen = nullptr;
    // Where the frame under way is read before its swap, for a grab.
    QImage* grabbed = nullptr;
    bool inGrabPaint = false; // inside the toolkit's paint of the window
    const bool onWayland;
    QSize boundSize;
    bool released = false;
    // Shown while its top-level window was not exposed yet.
    bool shownBeforeTopLevel = false;
    // The window this one is in, whose destruction would take this one along.
    QPointer<QWindow> watchedParent;
    // Put back into a new window: shown once that is exposed.
    bool showWithParent = false;
};

} // namespace ov

#endif
