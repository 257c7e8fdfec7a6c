#ifndef OV_WIDGET_OVINTERNALWIDGET_H
#define OV_WIDGET_OVINTERNALWIDGET_H

#include "RenderSurface.h"
#include "SurfaceInput.h"

#include <QOpenGLWidget>
#include <QSize>

namespace ov {

// The GL surface inside an OVWidget: an offscreen buffer that the toolkit
// composites into the window. It only forwards the toolkit's hooks and
// events to its host.
class OVInternalWidget : public SurfaceInput<QOpenGLWidget>, public RenderSurface {
    Q_OBJECT

public:
    explicit OVInternalWidget(SurfaceHost& host);

    void makeContextCurrent() override;
    void paintNow() override;
    void takeKeyboardFocus() override;
    void setCursorShape(Qt::CursorShape shape) override;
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

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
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

    // Draws a frame, after the reshape of a size taken up, for the
    // toolkit's next paint to compose.
    void drawAhead(bool resized);
    void waitForResize();
    // insidePaint: from the toolkit's paint of the window.
    void takeUpResize(bool insidePaint = false);
    void announceFrame();
};

} // namespace ov

#endif
