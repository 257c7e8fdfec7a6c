#ifndef OV_WIDGET_INTRANGE_H
#define OV_WIDGET_INTRANGE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ov {

// Pixel arithmetic on values from outside (events, listeners' targets) is
// done wide and brought back into the int range, which cannot overflow.
inline int clampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Rounds to the nearest whole pixel; NaN gives 0.
inline int roundToInt(double value) {
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(std::round(value),
                                       static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

} // namespace ov

#endif
