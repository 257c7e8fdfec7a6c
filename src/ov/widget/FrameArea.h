#ifndef OV_WIDGET_FRAMEAREA_H
#define OV_WIDGET_FRAMEAREA_H

#include <ov/render/OVRenderArea.h>

namespace ov {

class OVWidgetPrivate;

// The area that the render thread's callbacks get: the widget's state
// answers, as it does for the widget's own queries, never through the
// widget's virtual table, which the destructor of a subclass rewrites while
// the frame under way still runs; the frame ends only in the widget's own
// destructor. It checks the caller's thread as the widget does.
class FrameArea final : public OVRenderArea {
public:
    explicit FrameArea(OVWidgetPrivate& state) : state(state) {}
    FrameArea(const FrameArea&) = delete;
    FrameArea& operator=(const FrameArea&) = delete;
    ~FrameArea() = default;

    double getTime() const override;
    double getDeltaTime() const override;
    int getMouseX() const override;
    int getMouseY() const override;
    double getMouseDeltaX() const override;
    double getMouseDeltaY() const override;
    bool hasKey(int key) const override;
    bool hasMouseKey(MouseButton button) const override;
    int getWidth() const override;
    int getHeight() const override;
    void stopRendering() override;
    void setMousePointer(int x, int y) override;
    void setShowCursor(bool show) override;
    void setRelativeMouse(bool on) override;
    bool isRelativeMouse() const override;
    int getFramebufferWidth() const override;
    int getFramebufferHeight() const override;
    double getDevicePixelRatio() const override;
    unsigned getDefaultFramebuffer() const override;
    unsigned long getContextGeneration() const override;
    void requestFrame() override;

private:
    OVWidgetPrivate& state;
};

} // namespace ov

#endif
