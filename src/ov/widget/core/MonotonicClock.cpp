/*
 * Reads Qt's precise monotonic clock; milliseconds drop the remainder, so 1,999,999 ns gives 1.
 */
#include "ov/widget/core/MonotonicClock.h"

#include <QDeadlineTimer>

namespace ov {

std::int64_t monotonicNanoseconds() {
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

std::int64_t monotonicMilliseconds() {
    return monotonicNanoseconds() / 1'000'000;
}

} // namespace ov
