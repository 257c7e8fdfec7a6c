#ifndef OV_RENDER_MOUSEBUTTON_H
#define OV_RENDER_MOUSEBUTTON_H

namespace ov {

/// Mouse buttons as the render area reports them. Every button other than
/// the middle and the right one (back, forward, ...) counts as MOUSE_LEFT.
enum MouseButton { MOUSE_LEFT = 0, MOUSE_MIDDLE = 1, MOUSE_RIGHT = 2 };

} // namespace ov

#endif
