#ifndef OV_WIDGET_MONOTONICCLOCK_H
#define OV_WIDGET_MONOTONICCLOCK_H

#include <cstdint>

namespace ov {

// Elapsed wall time in whole milliseconds from a monotonic source, in 64 bits
// so that no uptime overflows it. clock() would count processor time here.
std::int64_t monotonicMilliseconds();

} // namespace ov

#endif
