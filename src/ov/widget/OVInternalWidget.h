#ifndef OV_WIDGET_OVINTERNALWIDGET_H
#define OV_WIDGET_OVINTERNALWIDGET_H

#include "RenderSurface.h"
#include "SurfaceInput.h"

#include <QOpenGLWidget>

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
    void requestPaint() override;
    void takeKeyboardFocus() override;
    void setCursorShape(Qt::CursorShape shape) override;
    QWidget* widget() override;
    QSize pixelSize() const override;
    QSize devicePixelSize() const override;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace ov

#endif
