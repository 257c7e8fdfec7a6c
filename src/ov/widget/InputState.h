#ifndef OV_WIDGET_INPUTSTATE_H
#define OV_WIDGET_INPUTSTATE_H

#include <ov/render/MouseButton.h>

#include <boost/unordered_set.hpp>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace ov {

// Polled keyboard and mouse state of one widget. A surface forwards its
// toolkit events here, with its own height for the bottom-left origin; the
// events are only read, never accepted, ignored or passed on.
class InputState {
public:
    int getMouseX() const { return mouseX; }
    int getMouseY() const { return mouseY; }
    bool hasKey(int key) const { return keys.find(key) != keys.end(); }
    bool hasMouseKey(MouseButton button) const { return mouseKeys.find(button) != mouseKeys.end(); }

    // Off by default: held keys and buttons then outlive a focus change, and
    // a key released in another window stays held until pressed again.
    void setReleaseOnFocusLoss(bool release) { releaseOnFocusLoss = release; }

    void keyPress(const QKeyEvent& event);
    void keyRelease(const QKeyEvent& event);
    // The surface gives itself the keyboard focus on a press.
    void mousePress(const QMouseEvent& event, int surfaceHeight);
    void mouseRelease(const QMouseEvent& event, int surfaceHeight);
    void mouseMove(const QMouseEvent& event, int surfaceHeight);
    void focusLost();

    // The wheel's turn in degrees, 15 a notch.
    static float wheelDegrees(const QWheelEvent& event);

private:
    void updatePosition(const QMouseEvent& event, int surfaceHeight);

    int mouseX = 0;
    int mouseY = 0;
    boost::unordered_set<int> keys;
    boost::unordered_set<MouseButton> mouseKeys;
    bool releaseOnFocusLoss = false;
};

} // namespace ov

#endif
