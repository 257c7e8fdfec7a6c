#ifndef OV_WIDGET_INPUTSTATE_H
#define OV_WIDGET_INPUTSTATE_H

#include <ov/render/MouseButton.h>

#include <boost/unordered_set.hpp>

namespace ov {

// Polled keyboard and mouse state of one widget.
class InputState {
public:
    int getMouseX() const { return mouseX; }
    int getMouseY() const { return mouseY; }
    bool hasKey(int key) const { return keys.find(key) != keys.end(); }
    bool hasMouseKey(MouseButton button) const { return mouseKeys.find(button) != mouseKeys.end(); }

private:
    int mouseX = 0;
    int mouseY = 0;
    boost::unordered_set<int> keys;
    boost::unordered_set<MouseButton> mouseKeys;
};

} // namespace ov

#endif
