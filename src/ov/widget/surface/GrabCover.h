#ifndef OV_WIDGET_GRABCOVER_H
#define OV_WIDGET_GRABCOVER_H

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace ov {

// On screen a native view's window hides every widget stacked above its
// container: its own children and the siblings raised over it. A paint of
// the window into an image (QWidget::grab(), render()) would draw them over
// the frame; this covers them with it again, so that the image shows what
// the screen shows. Made inside the container's paint into the image, it
// watches the widgets that paint after it there, and goes at the next turn
// of the event loop.
class GrabCover : public QObject {
public:
    static void cover(QWidget& container, const QImage& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GrabCover(QWidget& container, const QImage& frame);
    void watchAbove(QWidget& container);
    void watch(QWidget& widget);

    const QImage frame;
    const QRect view;           // the container, in global coordinates
    QPointer<QWidget> painting; // whose paint is passed through
};

} // namespace ov

#endif
