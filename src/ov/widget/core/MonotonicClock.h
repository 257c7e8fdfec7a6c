#ifndef OV_WIDGET_MONOTONICCLOCK_H
#define OV_WIDGET_MONOTONICCLOCK_H

#include <cstdint>

namespace ov {

// The one clock of the library: elapsed wall time from the toolkit's
// monotonic source (CLOCK_MONOTONIC on Linux), in 64 bits so that no uptime
// overflows it. clock() would count processor time here.
std::int64_t monotonicNanoseconds();
// The same in whole milliseconds: the frame clock's ticks.
std::int64_t monotonicMilliseconds();

} // namespace ov

#endif
