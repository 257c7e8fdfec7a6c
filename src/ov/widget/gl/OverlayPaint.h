#ifndef OV_WIDGET_OVERLAYPAINT_H
#define OV_WIDGET_OVERLAYPAINT_H

#include <functional>

class QPainter;
class QSize;

namespace ov {

// Runs `paint` with a painter on `framebuffer` of the current context, in
// pixels of `ratio` device pixels each, whatever GL state the frame's
// listeners left that the toolkit's painter does not set itself.
void paintOverlay(unsigned framebuffer, const QSize& deviceSize, double ratio,
                  const std::function<void(QPainter&)>& paint);

} // namespace ov

#endif
