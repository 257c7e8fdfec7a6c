#ifndef OV_WIDGET_CALLERSTACK_H
#define OV_WIDGET_CALLERSTACK_H

namespace ov {

// Whether the object lies on the calling thread's stack. The bounds are read
// once per thread; nothing on the frame path asks.
bool onCallersStack(const void* object);

} // namespace ov

#endif
