#ifndef OV_TESTS_NOOPLISTENER_H
#define OV_TESTS_NOOPLISTENER_H

#include <ov/render/OVRenderListener.h>

namespace ovtest {

// A listener that costs nothing but its calls.
class NoopListener : public ov::OVRenderListener {
public:
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea&) override {}
    void stop(ov::OVRenderArea&) override {}
};

} // namespace ovtest

#endif
