/*
 * Lets a RenderCycle run without a window and in a time the test sets. Time, delta time and
 * stopRendering() go to the cycle hung on the area, while input and size queries answer with
 * constants and requestFrame() only counts.
 */
#ifndef OV_TESTS_CYCLEAREA_H
#define OV_TESTS_CYCLEAREA_H

// What the frame cycle needs of a render area, for driving it without a
// widget, and a clock the test sets.

#include "ov/widget/core/RenderCycle.h"

#include <ov/render/OVRenderArea.h>

#include <cstdint>

namespace ovtest {

// Shared by all who include this header, so a run that needs a known start sets it first.
inline std::int64_t fakeNow = 0;
inline std::int64_t fakeClock() {
    return fakeNow;
}

class CycleArea : public ov::OVRenderArea {
public:
    // Must be set before a callback asks for the time or stops rendering, since those calls
    // dereference it.
    ov::RenderCycle* cycle = nullptr;

    double getTime() const override { return cycle->getTime(); }
    double getDeltaTime() const override { return cycle->getDeltaTime(); }
    int getMouseX() const override { return 0; }
    int getMouseY() const override { return 0; }
    double getMouseDeltaX() const override { return 0.0; }
    double getMouseDeltaY() const override { return 0.0; }
    bool hasKey(int) const override { return false; }
    bool hasMouseKey(ov::MouseButton) const override { return false; }
    int getWidth() const override { return 0; }
    int getHeight() const override { return 0; }
    void stopRendering() override { cycle->stop(); }
    void setMousePointer(int, int) override {}
    void setShowCursor(bool) override {}
    void setRelativeMouse(bool) override {}
    bool isRelativeMouse() const override { return false; }
    int getFramebufferWidth() const override { return 0; }
    int getFramebufferHeight() const override { return 0; }
    double getDevicePixelRatio() const override { return 1.0; }
    unsigned getDefaultFramebuffer() const override { return 0; }
    unsigned long getContextGeneration() const override { return 0; }
    void requestFrame() override { ++frameRequests; }

    int frameRequests = 0;
};

} // namespace ovtest

#endif
