#include "ov/widget/thread/FrameEndCalls.h"

#include "ov/widget/thread/CallTarget.h"

namespace ov {

void FrameEndCalls::handOver(CallTarget& target) {
    target.post([made = std::exchange(calls, {})] {
        for (const auto& call : made)
            call();
    });
}

} // namespace ov
