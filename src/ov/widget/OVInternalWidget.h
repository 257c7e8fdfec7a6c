#ifndef OV_WIDGET_OVINTERNALWIDGET_H
#define OV_WIDGET_OVINTERNALWIDGET_H

#include "SurfaceInput.h"

#include <QOpenGLWidget>

namespace ov {

// The GL surface inside an OVWidget: it only forwards the toolkit's hooks
// and events to its owner.
class OVInternalWidget : public SurfaceInput<QOpenGLWidget> {
    Q_OBJECT

public:
    explicit OVInternalWidget(OVWidget* owner);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace ov

#endif
