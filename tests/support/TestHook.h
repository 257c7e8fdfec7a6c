#ifndef OV_TESTS_TESTHOOK_H
#define OV_TESTS_TESTHOOK_H

// The one place where the tests look inside the library: at state of the
// frame cycle that no call shows until a later one, where a model checks it
// after every operation, and at where the relative mouse mode takes its
// motion from, with the warp forced where the server has raw motion.

#include "ov/widget/OVWidgetPrivate.h"
#include "ov/widget/core/RenderCycle.h"
#include "ov/widget/input/XRelativePointer.h"

#include <ov/widget/OVWidget.h>

#include <cstddef>

namespace ov {

struct TestHook {
    // Entries still waiting for create.
    static std::size_t waitingListeners(const RenderCycle& cycle) { return cycle.initCount; }
    // A stop asked for from inside callbacks, carried out by the next paint.
    static bool stopRequested(const RenderCycle& cycle) { return cycle.stopRequested; }
    // For views whose relative mode starts after the call.
    static void forceWarpFallback(bool on) { XRelativePointer::noRawMotion = on; }
    static RelativeSource relativeSource(OVWidget& view) {
        return OVWidgetPrivate::of(view).relativeSource();
    }
};

} // namespace ov

#endif
