#ifndef OV_WIDGET_RAWMOTIONSWITCH_H
#define OV_WIDGET_RAWMOTIONSWITCH_H

namespace ov {

// For the tests: the relative mouse mode keeps to the warp, as where the X
// server has no raw motion, in the views that take the pointer after it is
// set. Free of the toolkit's headers, so that any test can reach it.
extern bool noRawMotion;

} // namespace ov

#endif
