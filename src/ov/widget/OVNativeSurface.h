#ifndef OV_WIDGET_OVNATIVESURFACE_H
#define OV_WIDGET_OVNATIVESURFACE_H

#include <QWindow>

class QOpenGLContext;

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

public Q_SLOTS:
    // Paints a frame at once, if the window is on screen.
    void repaint();

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    OVWidget* owner;
    QOpenGLContext* context = nullptr;
    bool sized = false;
};

} // namespace ov

#endif
