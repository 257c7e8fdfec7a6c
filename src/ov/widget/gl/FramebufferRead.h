#ifndef OV_WIDGET_FRAMEBUFFERREAD_H
#define OV_WIDGET_FRAMEBUFFERREAD_H

#include <QImage>

class QSize;

namespace ov {

// The contents of a framebuffer of the current context, resolved when it has
// samples and the right way up, at `ratio` device pixels a pixel. Leaves the
// context's bindings and scissor test as it found them, so that a listener
// may call it in the middle of its own drawing.
QImage readFramebuffer(unsigned framebuffer, const QSize& deviceSize, double ratio);

} // namespace ov

#endif
