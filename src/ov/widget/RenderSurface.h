#ifndef OV_WIDGET_RENDERSURFACE_H
#define OV_WIDGET_RENDERSURFACE_H

#include <Qt>

class QSize;
class QWidget;

namespace ov {

// What the widget needs of its GL surface, whichever kind it is. The surface
// lives in the widget tree through widget(), which owns it.
class RenderSurface {
public:
    // Makes the surface's context current, if it has one yet.
    virtual void makeContextCurrent() = 0;
    // Paints a frame at once, if the surface is on screen.
    virtual void paintNow() = 0;
    // Asks the toolkit for a paint at its next turn.
    virtual void requestPaint() = 0;
    // Gives the surface the keyboard, and leaves it there if it has it.
    virtual void takeKeyboardFocus() = 0;
    virtual void setCursorShape(Qt::CursorShape shape) = 0;
    // What goes into the widget's layout, and holds the keyboard focus.
    virtual QWidget* widget() = 0;
    virtual QSize pixelSize() const = 0;
    virtual QSize devicePixelSize() const = 0;

protected:
    ~RenderSurface() = default;
};

} // namespace ov

#endif
