#ifndef OV_WIDGET_OVINTERNALWIDGET_H
#define OV_WIDGET_OVINTERNALWIDGET_H

#include "ov/widget/surface/FrameShape.h"
#include "ov/widget/thread/FrameHandOver.h"
#include "ov/widget/surface/RenderSurface.h"
#include "ov/widget/surface/SurfaceInput.h"

#include <QOpenGLWidget>
#include <QSize>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QOffscreenSurface;
class QOpenGLFramebufferObject;

namespace ov {

// The GL surface inside an OVWidget: an offscreen buffer that the toolkit
// composites into the window. It only forwards the toolkit's hooks and
// events to its host.
class OVInternalWidget : public SurfaceInput<QOpenGLWidget>, public RenderSurface {
    Q_OBJECT

public:
    explicit OVInternalWidget(SurfaceHost& host);
    ~OVInternalWidget() override;

    void makeContextCurrent() override;
    void paintNow() override;
    void takeKeyboardFocus() override;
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
    // Threaded, the render thread draws into a buffer of a context of its
    // own, in the share group of the toolkit's, and hands each frame over;
    // the toolkit's paint shows the last one handed over.
    void setThreaded(FrameThread* frames, std::function<void()> request) override;
    void endFrames() override;

Q_SIGNALS:
    // From the render thread: a frame is handed over. Connected on the GUI
    // thread, so the posted call carries nothing the render thread wrote.
    void frameHandedOver();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the framebuffer object that the toolkit draws into has, since the
    // context itself is made without samples, depth or stencil.
    int samples = 0;
    int depthBits = 0;
    int stencilBits = 0;
    bool created = false;
    bool drawnAhead = false;    // by paintNow, for the toolkit's next paint to compose
    bool shownFrame = false;    // the framebuffer object holds a frame at its size
    bool resizeWaiting = false; // a size not yet given to the toolkit's own resize
    bool takingUpResize = false;
    bool inPaintEvent = false; // else a paintGL is the toolkit's grab
    bool swapDirect = false;   // outside the toolkit's paint: frameSwapped at once
    QWidget* watchedParent = nullptr;
    QSize bufferSize; // of the framebuffer object, in widget pixels
    double bufferRatio = 0.0;
    bool released = false;

    void clearBuffer();

    FrameShape shape;
    QSize drawnSize;
    double drawnRatio = 0.0;
    bool threadSized = false;
    // The toolkit's own context is made without samples and its format()
    // then tells none: the render thread's buffer takes those asked for.
    int askedSamples = 0;
    std::atomic<int> renderBufferSamples{-1}; // what that buffer got, once made
    QOpenGLContext* renderContext = nullptr;  // lives on the render thread
    QOffscreenSurface* offscreen = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> renderBuffer; // the render thread's
    FrameHandOver handOver;
    std::atomic<bool> updatePosted{false};
    bool handOverPaint = false; // the next paint shows a frame handed over
    QImage* grabbed = nullptr;
    bool grabbing = false; // the render thread's: the frame is a grab's

    void makeRenderContext();
    void deleteRenderContext(); // on the render thread
    // request: asks the render thread for a frame at it.
    void publishFrame(bool request = true);
    // On the GUI thread: a frame at the shape as it stands, drawn and, into
    // `image` if given, read on the render thread.
    void drawForGrab(QImage* image);

    // Every frame: after the reshape of a size taken up, for the toolkit's
    // next paint to compose, or for the paint under way.
    void drawFrame(bool reshape, bool insidePaint = false);
    bool beginFrame(bool& reshape);
    void endFrame(bool drawn, bool insidePaint);
    void waitForResize();
    // insidePaint: from the toolkit's paint of the window.
    void takeUpResize(bool insidePaint = false);
    void announceFrame();
};

} // namespace ov

#endif
