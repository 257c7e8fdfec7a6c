#ifndef OV_WIDGET_XRELATIVEPOINTER_H
#define OV_WIDGET_XRELATIVEPOINTER_H

#include "ov/widget/input/RelativeMotion.h"

#include <QPoint>
#include <QPointF>

#include <memory>

namespace ov {

// The pointer of the relative mouse mode on X11, through an X connection of
// the library's own, so that its selections and warps never meet the
// toolkit's event handling. Where the server has XInput 2, the motion is the
// devices' raw motion (unaccelerated, and untouched by warps), and the
// pointer is put back to its spot after each motion. Elsewhere it is the
// pointer's position against the spot, put back with a warp by the offset
// read, so that a move made meanwhile stays for the next take. Either way
// no motion is counted twice or lost, as long as the pointer stays on the
// screen. Safe from any thread: the frames take, the GUI thread holds.
class XRelativePointer {
public:
    // Null off X11, in a build without Xlib and XInput, or when the display
    // cannot be opened. `raw` false keeps to the warp even where raw motion is there.
    static std::unique_ptr<XRelativePointer> open(bool raw);
    ~XRelativePointer();
    XRelativePointer(const XRelativePointer&) = delete;
    XRelativePointer& operator=(const XRelativePointer&) = delete;

    RelativeSource source() const;
    // The connection, for a notifier that calls pump() when it has input.
    int socket() const;

    // Holds the pointer at `spot` of the X window, in its device pixels, and
    // counts the motion from now on.
    void hold(unsigned long window, QPoint spot);
    // The same spot elsewhere, as after a resize, counting on.
    void moveSpot(unsigned long window, QPoint spot);
    // Lets the pointer go; no motion counts until the next hold.
    void release();
    // The motion since the last take (or the hold), in device pixels, x
    // right and y down; the pointer is put back to its spot.
    QPointF take();
    // Reads what the server sent and keeps the pointer at its spot.
    void pump();

    struct State; // the connection, in the .cpp

private:
    explicit XRelativePointer(std::unique_ptr<State> state);
    std::unique_ptr<State> s;
};

} // namespace ov

#endif
