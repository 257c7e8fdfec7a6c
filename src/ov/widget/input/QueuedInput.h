#ifndef OV_WIDGET_QUEUEDINPUT_H
#define OV_WIDGET_QUEUEDINPUT_H

namespace ov {

// Whether input that the window system has sent waits in the toolkit's own
// queue: read from the connection, not yet delivered as events. Costs no
// allocation; always false where the platform keeps no queue that can be
// looked into, or the library was built without the toolkit's private headers.
bool inputQueued();

} // namespace ov

#endif
