#ifndef OV_WIDGET_OVNATIVESURFACE_H
#define OV_WIDGET_OVNATIVESURFACE_H

#include <QWindow>

class QOpenGLContext;

namespace ov {
class InputState;
}

namespace ov {

class OVWidget;

// The GL surface for full speed: a native window with its own context,
// rendered straight into instead of through an offscreen buffer that the
// toolkit composites. It lives in a window container and forwards the same
// hooks and events as the widget surface.
class OVNativeSurface : public QWindow {
    Q_OBJECT

public:
    explicit OVNativeSurface(OVWidget* owner);
    ~OVNativeSurface() override;

    void makeContextCurrent();
    // The container that holds this window in the widget tree.
    void setContainer(QWidget* container);

public Q_SLOTS:
    // Paints a frame at once, if the window is on screen.
    void repaint();

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InputState& input();
    // Whether the keyboard, leaving this window, still reaches the surface
    // through its container.
    bool keysComeThroughContainer() const;

    QWidget* container = nullptr;
    OVWidget* owner;
    QOpenGLContext* context = nullptr;
    bool sized = false;
};

} // namespace ov

#endif
