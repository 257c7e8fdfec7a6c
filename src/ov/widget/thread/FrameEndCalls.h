#ifndef OV_WIDGET_FRAMEENDCALLS_H
#define OV_WIDGET_FRAMEENDCALLS_H

#include <functional>
#include <utility>
#include <vector>

namespace ov {

class CallTarget;

// A listener's calls on the render thread that belong to the GUI thread:
// kept while a frame is under way and handed over in one post when it ends,
// in the order made, so that a listener's code means the same on either
// thread. Both ends are the render thread's; a frame that keeps nothing
// costs nothing. A call that deletes the widget, and the target with it, ends
// the rest.
class FrameEndCalls {
public:
    // Kept for end() while a frame is under way; else posted at once, after
    // any still kept.
    void add(std::function<void()> call, bool inFrame, CallTarget& target) {
        calls.push_back(std::move(call));
        if (!inFrame)
            end(target);
    }
    void end(CallTarget& target) {
        if (!calls.empty())
            handOver(target);
    }

private:
    void handOver(CallTarget& target);

    std::vector<std::function<void()>> calls;
};

} // namespace ov

#endif
