#ifndef OV_RENDER_OVRENDERLISTENER_H
#define OV_RENDER_OVRENDERLISTENER_H

#include <ov/render/OVRenderArea.h>

namespace ov {

/// Engine code that draws into an OVWidget.
///
/// One listener sees: create (once, at the first surface resize after it was
/// registered, or at the next frame where the widget is asked to start its
/// listeners there), reshape (right after create and after every later resize),
/// render (once per painted frame, never before create), stop (when
/// rendering ends or the listener is removed while rendering; only after
/// create), and then deletion by the widget, which owns every listener it
/// accepted. Listeners must be allocated with new.
class OVRenderListener {
public:
    virtual ~OVRenderListener() = default;

    /// Once, at the first resize of the surface after registration, or at
    /// the start of the next frame (OVWidget::setCreateOnNextFrame()).
    virtual void create(OVRenderArea& area) = 0;
    /// Right after create and after every later resize of the surface.
    virtual void reshape(OVRenderArea& area) = 0;
    /// Once per painted frame.
    virtual void render(OVRenderArea& area) = 0;
    /// When rendering ends, or when the listener is removed while rendering;
    /// only after create.
    virtual void stop(OVRenderArea& area) = 0;
};

} // namespace ov

#endif
