/*
 * Reads the clock as a just-started timer's start time since its reference.
 */
#include "MonotonicClock.h"

#include <QElapsedTimer>

namespace ov {

std::int64_t monotonicMilliseconds() {
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

} // namespace ov
