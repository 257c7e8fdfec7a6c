#ifndef OV_DEMO_SCENELISTENER_H
#define OV_DEMO_SCENELISTENER_H

#include "Camera.h"
#include "FrameStats.h"
#include "Mesh.h"
#include "ShaderProgram.h"

#include <ov/widget/OVWidget.h>

#include <QElapsedTimer>
#include <QString>

// The engine side of the demo: draws a lit scene (ground, grid, a few solids)
// with its own shaders and buffers, and flies the camera from the render
// area's polled input, as engine code would without knowing about Qt events.
//
// Keys: W/A/S/D or the arrows move, Q/E sink and rise, Shift speeds up,
// Escape ends rendering. Holding the right button turns mouse-look on, in
// the relative mouse mode. The
// host forwards wheel turns through addWheel().
class SceneListener : public ov::OVRenderListener {
public:
    struct Settings {
        long frameLimit = 0;    // stop after this many frames; 0 runs on
        long traceEvery = 0;    // print a trace line every N frames; 0 never
        QString screenshotPath; // written from the last frame when not empty
        Camera camera;          // the starting view
    };

    explicit SceneListener(Settings settings);

    void create(ov::OVRenderArea& area) override;
    void reshape(ov::OVRenderArea& area) override;
    void render(ov::OVRenderArea& area) override;
    void stop(ov::OVRenderArea& area) override;

    void addWheel(float degrees) { pendingWheel += degrees; }

    const FrameStats& stats() const { return frameStats; }
    // Empty unless something went wrong (shaders, screenshot); the host
    // reports it and exits non-zero.
    const QString& failure() const { return error; }

private:
    void steer(ov::OVRenderArea& area, float dt);
    void mouseLook(ov::OVRenderArea& area);
    void draw(unsigned framebuffer);
    void trace(ov::OVRenderArea& area) const;
    void saveScreenshot(unsigned framebuffer);

    Settings settings;
    Camera& camera;

    ShaderProgram program;
    Mesh ground;
    Mesh grid;
    Mesh solids;
    int uViewProjection = -1;
    int uEye = -1;
    int uLight = -1;
    int uSky = -1;

    int framebufferWidth = 1;
    int framebufferHeight = 1;
    float aspect = 1.0f;

    bool looking = false;
    double lookDeltaX = 0.0;
    double lookDeltaY = 0.0;
    float pendingWheel = 0.0f;
    bool stopping = false;

    FrameStats frameStats;
    QElapsedTimer drawTimer;
    QString error;
};

#endif
