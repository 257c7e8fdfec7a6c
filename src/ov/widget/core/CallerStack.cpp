/*
 * Tests an address against the calling thread's stack range, taken from pthreads and kept per
 * thread as a half-open interval.
 */
#include "ov/widget/core/CallerStack.h"

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace ov {

namespace {

struct Bounds {
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
};

Bounds readBounds() {
    Bounds bounds;
    pthread_attr_t attributes;
    // On failure both bounds stay 0, so no address is below high and the answer is false.
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return bounds;
    void* low = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
        bounds.low = reinterpret_cast<std::uintptr_t>(low);
        bounds.high = bounds.low + size;
    }
    pthread_attr_destroy(&attributes);
    return bounds;
}

} // namespace

bool onCallersStack(const void* object) {
    thread_local const Bounds bounds = readBounds();
    const auto at = reinterpret_cast<std::uintptr_t>(object);
    return at >= bounds.low && at < bounds.high;
}

} // namespace ov
