#include "ov/widget/thread/FrameEndCalls.h"

#include "ov/widget/thread/CallTarget.h"

#include <QPointer>

namespace ov {

void FrameEndCalls::handOver(CallTarget& target) {
    target.post([&target, made = std::exchange(calls, {})] {
        // A slot of finishedRendering may delete the widget, and the target
        // with it: what came after goes too.
        const QPointer<CallTarget> alive(&target);
        for (const auto& call : made) {
            call();
            if (!alive)
                return;
        }
    });
}

} // namespace ov
