#ifndef OV_WIDGET_WAYLANDPOINTERLOCK_H
#define OV_WIDGET_WAYLANDPOINTERLOCK_H

#include <QPointF>

#include <memory>

class QWindow;

namespace ov {

// Mouse-look where the pointer cannot be warped: the pointer is locked to a
// window's surface and its relative motion is read instead. It works only
// where the library was built with the Wayland client library and the
// toolkit's private headers; without them, a Wayland session, a compositor
// offering both protocols or a pointer, there is no lock and the caller
// follows the unmoved pointer.
class WaylandPointerLock {
public:
    // Null when the session cannot lock the pointer.
    static std::unique_ptr<WaylandPointerLock> create();
    ~WaylandPointerLock();

    // Asks for a persistent lock on the window's surface, once; the
    // compositor decides when (often on a click into it) and whether.
    void lock(QWindow& window);
    // Ends the lock (or the request), leaving the pointer at `hint`, in the
    // locked window's coordinates.
    void unlock(QPointF hint);
    // Whether the compositor holds the pointer for us now.
    bool isLocked();
    // The motion since the last take, x right and y down.
    QPointF takeMotion();
    // Puts back motion that was taken but not used.
    void keepMotion(QPointF motion);

    struct State; // the Wayland objects, in the .cpp

private:
    explicit WaylandPointerLock(std::unique_ptr<State> state);
    std::unique_ptr<State> s;
};

} // namespace ov

#endif
