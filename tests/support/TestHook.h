#ifndef OV_TESTS_TESTHOOK_H
#define OV_TESTS_TESTHOOK_H

// The one place where the tests look inside the library: at state of the
// frame cycle that no call shows until a later one, where a model checks it
// after every operation; and the relative mouse mode's warp, forced where
// the server has raw motion.

#include "ov/widget/core/RenderCycle.h"
#include "ov/widget/input/RawMotionSwitch.h"

#include <cstddef>

namespace ov {

struct TestHook {
    // Entries still waiting for create.
    static std::size_t waitingListeners(const RenderCycle& cycle) { return cycle.initCount; }
    // A stop asked for from inside callbacks, carried out by the next paint.
    static bool stopRequested(const RenderCycle& cycle) { return cycle.stopRequested; }
    // For views whose relative mode starts after the call.
    static void forceWarpFallback(bool on) { noRawMotion = on; }
};

} // namespace ov

#endif
