/*
 * Converts seconds to whole milliseconds, so that a tiny positive interval such as 0.0005f becomes
 * 1, and only zero gives 0.
 */
#include "ov/widget/core/RepaintInterval.h"

#include <ov/engine/Exception.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace ov {

int repaintIntervalMilliseconds(float seconds) {
    // Rounding to float first keeps 0.02f at 20 ms instead of 20.0000003 -> 21.
    const float milliseconds = static_cast<float>(seconds * 1000.0);
    const double whole = std::ceil(static_cast<double>(milliseconds));
    // Negated comparisons also catch NaN, which compares false with everything; the check must
    // precede the cast, undefined for values outside int.
    if (!(seconds >= 0.0f) || !(whole <= static_cast<double>(INT_MAX))) {
        char text[96];
        std::snprintf(text, sizeof text, "invalid repaint interval: %.9g seconds",
                      static_cast<double>(seconds));
        throw Exception(text, 3);
    }
    return static_cast<int>(whole);
}

} // namespace ov
