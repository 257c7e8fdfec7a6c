#ifndef OV_WIDGET_OVINTERNALWIDGET_H
#define OV_WIDGET_OVINTERNALWIDGET_H

#include <QOpenGLWidget>

namespace ov {

class InputState;
class OVWidget;

// The GL surface inside an OVWidget: it only forwards the toolkit's hooks
// and events to its owner.
class OVInternalWidget : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit OVInternalWidget(OVWidget* owner);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    InputState& input();

    OVWidget* owner;
};

} // namespace ov

#endif
