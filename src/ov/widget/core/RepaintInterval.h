#ifndef OV_WIDGET_REPAINTINTERVAL_H
#define OV_WIDGET_REPAINTINTERVAL_H

namespace ov {

// The repaint timer's interval for renderPeriodically(seconds): seconds x
// 1000.0, rounded to float, then up to whole milliseconds. Throws
// ov::Exception (code 3) for NaN, infinities, negative values and intervals
// whose milliseconds do not fit an int.
int repaintIntervalMilliseconds(float seconds);

} // namespace ov

#endif
