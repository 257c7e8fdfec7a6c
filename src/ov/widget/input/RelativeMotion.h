#ifndef OV_WIDGET_RELATIVEMOTION_H
#define OV_WIDGET_RELATIVEMOTION_H

namespace ov {

// Where a frame's motion comes from, by what the platform offers.
enum class RelativeSource {
    None,      // the mode is off, or the pointer let go
    RawMotion, // X11: the device's own motion through XInput 2, which no warp makes
    Warp,      // X11: the pointer's position against the spot, put back every frame
    Lock,      // Wayland: the locked pointer's relative motion
    Follow     // the pointer's events, where it can be neither moved nor locked
};

} // namespace ov

#endif
