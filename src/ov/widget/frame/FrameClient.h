#ifndef OV_WIDGET_FRAMECLIENT_H
#define OV_WIDGET_FRAMECLIENT_H

namespace ov {

// What the frame driver drives: a widget whose frame is due.
class FrameClient {
public:
    // Paints a frame, or asks the toolkit for one where the toolkit composes
    // the window's surfaces in one pass.
    virtual void frameDue() = 0;
    // The frame asked for with FrameDriver::request() is due.
    virtual void requestDue() = 0;

protected:
    ~FrameClient() = default;
};

} // namespace ov

#endif
