/*
 * Flies a camera through a small lit scene and draws it in callbacks from the render area.
 * create() builds the program and meshes, reshape() supplies the size and aspect ratio that
 * drawing needs, and render() applies input to the camera, draws, then decides whether to end. The
 * stopping flag links the callbacks: it marks an end requested here, which tells stop() to release
 * the GL names. A failure is kept as text for the window to fetch when rendering finishes. GLEW
 * comes first because its header must precede other OpenGL headers.
 */
#include <GL/glew.h>

#include "SceneListener.h"

#include "MeshBuilder.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Vertices are already in world space, so there is no model matrix and the normals pass through
// unchanged.
const char* const vertexSource = R"(#version 410 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColour;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vColour;
void main() {
    vWorld = aPosition;
    vNormal = aNormal;
    vColour = aColour;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// uLight must arrive with unit length, since it is not normalised here. Fog starts 40 units from
// the eye and is complete at 150; at 95 units it is 55 / 110, an even mix of surface and sky.
const char* const fragmentSource = R"(#version 410 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vColour;
uniform vec3 uEye;
uniform vec3 uLight;
uniform vec3 uSky;
out vec4 fragColour;
void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = normalize(uEye - vWorld);
    float diffuse = max(dot(n, uLight), 0.0);
    float specular = pow(max(dot(n, normalize(uLight + toEye)), 0.0), 32.0) * 0.2;
    vec3 lit = vColour * (0.35 + 0.65 * diffuse) + vec3(specular);
    // Far geometry fades into the sky instead of ending at a hard edge.
    float fog = clamp((length(uEye - vWorld) - 40.0) / 110.0, 0.0, 1.0);
    fragColour = vec4(mix(lit, uSky, fog), 1.0);
}
)";

// Serves as both clear colour and fog colour, so fully fogged ground merges with the background.
const QVector3D skyColour(0.55f, 0.70f, 0.90f);
const QVector3D lightDirection = QVector3D(0.4f, 0.8f, 0.45f).normalized();

constexpr float moveSpeed = 5.0f;  // units a second
constexpr float fastFactor = 3.0f; // with Shift
// A drag of 10 pixels turns the camera by 1.5 degrees.
constexpr float lookDegreesPerPixel = 0.15f;
constexpr float wheelFovFactor = 0.2f; // field-of-view degrees per wheel degree

// The keys the trace reports, with the engine codes hasKey takes: letters are
// their Qt codes, the others the engine's own.
struct TracedKey {
    int code;
    const char* name;
};
// Table order is the order of the names in the trace line.
constexpr TracedKey tracedKeys[] = {
    {'W', "W"},
    {'A', "A"},
    {'S', "S"},
    {'D', "D"},
    {'Q', "Q"},
    {'E', "E"},
    {ov::KEY_UP, "Up"},
    {ov::KEY_DOWN, "Down"},
    {ov::KEY_LEFT, "Left"},
    {ov::KEY_RIGHT, "Right"},
    {ov::KEY_SHIFT, "Shift"},
    {ov::KEY_ESCAPE, "Escape"},
};

void buildScene(MeshBuilder& ground, MeshBuilder& grid, MeshBuilder& solids) {
    ground.addGround(200.0f, 0.0f, {0.32f, 0.42f, 0.30f});
    // Raised 0.01 above the ground so that the two do not compete in the depth test.
    grid.addGridLines(60.0f, 2.0f, 0.01f, {0.18f, 0.24f, 0.17f});

    // The starting view looks at the red cube; the others stand around it.
    solids.addBox({0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}, {0.85f, 0.15f, 0.12f});
    solids.addBox({-7.0f, 0.0f, -6.0f}, {3.0f, 1.5f, 2.0f}, {0.90f, 0.78f, 0.20f});
    solids.addBox({8.0f, 0.0f, -9.0f}, {1.5f, 7.0f, 1.5f}, {0.20f, 0.35f, 0.85f});
    solids.addPyramid({-4.5f, 0.0f, 3.5f}, 2.5f, 2.5f, {0.60f, 0.30f, 0.75f});
    // The centre height equals the radius, which rests the sphere on the ground.
    solids.addSphere({4.5f, 1.2f, 2.0f}, 1.2f, 16, 24, {0.95f, 0.55f, 0.15f});
    solids.addSphere({-1.0f, 0.6f, -12.0f}, 0.6f, 12, 18, {0.90f, 0.90f, 0.92f});
    for (int i = 0; i < 6; ++i) {
        // Six pairs of pillars, from z = -20 back to z = -50.
        const float z = -20.0f - 6.0f * static_cast<float>(i);
        solids.addBox({-10.0f, 0.0f, z}, {1.0f, 3.0f, 1.0f}, {0.55f, 0.55f, 0.58f});
        solids.addBox({10.0f, 0.0f, z}, {1.0f, 3.0f, 1.0f}, {0.55f, 0.55f, 0.58f});
    }
}

} // namespace

// The parameter hides the member and has been moved from, hence this->settings. Members initialise
// in declaration order, so settings must be declared before camera.
SceneListener::SceneListener(Settings settings)
    : settings(std::move(settings)), camera(this->settings.camera) {}

void SceneListener::create(ov::OVRenderArea& area) {
    if (!program.build(vertexSource, fragmentSource)) {
        // Set before the stop is requested, so that the window's finished() can report it.
        error = QStringLiteral("shader program: ") + QString::fromStdString(program.error());
        stopping = true;
        area.stopRendering();
        return;
    }
    uViewProjection = program.uniform("uViewProjection");
    uEye = program.uniform("uEye");
    uLight = program.uniform("uLight");
    uSky = program.uniform("uSky");

    // These builders die with this call, so upload() has to take the vertices before it returns.
    MeshBuilder groundData, gridData, solidData;
    buildScene(groundData, gridData, solidData);
    ground.upload(groundData.vertices(), GL_TRIANGLES);
    grid.upload(gridData.vertices(), GL_LINES);
    solids.upload(solidData.vertices(), GL_TRIANGLES);
    drawTimer.start();
}

void SceneListener::reshape(ov::OVRenderArea& area) {
    // In device pixels: on a high-density screen the framebuffer has more
    // than the widget.
    framebufferWidth = std::max(1, area.getFramebufferWidth());
    // The floor of 1 keeps the division below valid when the area has no height.
    framebufferHeight = std::max(1, area.getFramebufferHeight());
    aspect = static_cast<float>(framebufferWidth) / static_cast<float>(framebufferHeight);
}

void SceneListener::render(ov::OVRenderArea& area) {
    const qint64 drawStart = drawTimer.nsecsElapsed();
    const double dt = area.getDeltaTime();
    ++frameStats.frames;
    frameStats.frameSeconds += dt;

    // Input comes before drawing, so the picture shows this frame's camera.
    steer(area, static_cast<float>(dt));
    mouseLook(area);
    // Wheel motion is used once and then cleared; otherwise the zoom would continue on every
    // frame.
    if (pendingWheel != 0.0f) {
        camera.zoom(pendingWheel * wheelFovFactor);
        pendingWheel = 0.0f;
    }
    draw(area.getDefaultFramebuffer());

    // The first test also keeps a zero interval out of the modulo. With 10, frames 10, 20 and so
    // on are traced.
    if (settings.traceEvery > 0 && frameStats.frames % settings.traceEvery == 0)
        trace(area);
    // Counts the time spent in this callback, tracing included but not a screenshot; GL may still
    // be executing the commands.
    frameStats.drawSeconds += static_cast<double>(drawTimer.nsecsElapsed() - drawStart) * 1e-9;

    const bool done = area.hasKey(ov::KEY_ESCAPE) ||
                      (settings.frameLimit > 0 && frameStats.frames >= settings.frameLimit);
    // With a limit of 3 the third frame is still drawn before the end. The flag makes the
    // screenshot and the stop request happen once, even if another frame follows.
    if (done && !stopping) {
        stopping = true;
        if (!settings.screenshotPath.isEmpty())
            saveScreenshot(area.getDefaultFramebuffer());
        area.stopRendering();
    }
}

void SceneListener::stop(ov::OVRenderArea& area) {
    if (looking)
        area.setRelativeMouse(false);
    looking = false;
    // A stop this listener asked for runs at the end of its own callback,
    // with the surface's context current. One from the host (closing the
    // window) may come without it; the context then takes the names along
    // when it goes.
    if (stopping) {
        solids.release();
        grid.release();
        ground.release();
        program.release();
    }
}

void SceneListener::steer(ov::OVRenderArea& area, float dt) {
    // Two keys for one direction count as one, and opposite directions cancel out.
    const auto held = [&area](int a, int b) { return area.hasKey(a) || area.hasKey(b); };
    const float ahead =
        (held('W', ov::KEY_UP) ? 1.0f : 0.0f) - (held('S', ov::KEY_DOWN) ? 1.0f : 0.0f);
    const float aside =
        (held('D', ov::KEY_RIGHT) ? 1.0f : 0.0f) - (held('A', ov::KEY_LEFT) ? 1.0f : 0.0f);
    const float up = (area.hasKey('E') ? 1.0f : 0.0f) - (area.hasKey('Q') ? 1.0f : 0.0f);
    if (ahead == 0.0f && aside == 0.0f && up == 0.0f)
        return;
    // Scaling by the frame time keeps speed independent of frame rate: 0.02 s gives 0.1 units, or
    // 0.3 with Shift.
    const float step = moveSpeed * dt * (area.hasKey(ov::KEY_SHIFT) ? fastFactor : 1.0f);
    camera.move(ahead * step, aside * step, up * step);
}

void SceneListener::mouseLook(ov::OVRenderArea& area) {
    // The relative mode counts each motion once, in one frame: the turn is
    // the same at any frame rate.
    const bool wanted = area.hasMouseKey(ov::MOUSE_RIGHT);
    // The mode is switched only when the button state changes.
    if (wanted != looking)
        area.setRelativeMouse(wanted);
    looking = wanted;
    if (!looking) {
        // Cleared so that the trace shows no motion while the button is up.
        lookDeltaX = lookDeltaY = 0.0;
        return;
    }
    lookDeltaX = area.getMouseDeltaX();
    lookDeltaY = area.getMouseDeltaY();
    // Pointer right turns right; pointer up (y grows upwards) looks up.
    camera.turn(static_cast<float>(lookDeltaX) * lookDegreesPerPixel,
                static_cast<float>(lookDeltaY) * lookDegreesPerPixel);
}

void SceneListener::draw(unsigned framebuffer) {
    // An engine may have drawn into targets of its own before.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    glClearColor(skyColour.x(), skyColour.y(), skyColour.z(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Set on each frame, because other code sharing the context may have changed it.
    glEnable(GL_DEPTH_TEST);

    const QMatrix4x4 viewProjection = camera.viewProjection(aspect);
    // The program must be current before the glUniform calls, which act on the program in use.
    glUseProgram(program.id());
    // No transpose: QMatrix4x4 stores its data column by column, as GL expects.
    glUniformMatrix4fv(uViewProjection, 1, GL_FALSE, viewProjection.constData());
    glUniform3f(uEye, camera.position.x(), camera.position.y(), camera.position.z());
    glUniform3f(uLight, lightDirection.x(), lightDirection.y(), lightDirection.z());
    glUniform3f(uSky, skyColour.x(), skyColour.y(), skyColour.z());
    ground.draw();
    grid.draw();
    solids.draw();
    glBindVertexArray(0);
    glUseProgram(0);
}

// One line of key=value fields, so that a test can read it back.
void SceneListener::trace(ov::OVRenderArea& area) const {
    // The dash stands for no keys; the first name found overwrites it.
    char keys[96] = "-";
    size_t used = 0;
    for (const TracedKey& key : tracedKeys) {
        if (!area.hasKey(key.code))
            continue;
        const size_t length = std::strlen(key.name);
        // The 2 leaves room for a separator and the terminating zero. All twelve names together
        // need 44 bytes.
        if (used + length + 2 > sizeof keys)
            break;
        if (used > 0)
            keys[used++] = '+';
        // Copies the terminating zero too, so the text is complete after each key.
        std::memcpy(keys + used, key.name, length + 1);
        used += length;
    }
    std::printf("trace frame=%ld t=%.3f pos=%.3f,%.3f,%.3f yaw=%.2f pitch=%.2f fov=%.2f keys=%s "
                "right=%d delta=%.2f,%.2f size=%dx%d\n",
                frameStats.frames, area.getTime(), camera.position.x(), camera.position.y(),
                camera.position.z(), camera.yaw, camera.pitch, camera.fov, keys,
                area.hasMouseKey(ov::MOUSE_RIGHT) ? 1 : 0, lookDeltaX, lookDeltaY, area.getWidth(),
                area.getHeight());
    // Output to a pipe is usually buffered, so flushing lets a reader see the line at once.
    std::fflush(stdout);
}

void SceneListener::saveScreenshot(unsigned framebuffer) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    QImage image(framebufferWidth, framebufferHeight, QImage::Format_RGBA8888);
    // Four bytes a pixel make each row a multiple of 4, matching QImage's 32-bit aligned scan
    // lines, so GL can write straight into the image.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, framebufferWidth, framebufferHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.bits());
    // GL rows run bottom-up.
    const QImage upright = image.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
    // This runs before the stop request, so a failed save still reaches finished() and makes the
    // exit code 1.
    if (!upright.save(settings.screenshotPath))
        error = QStringLiteral("could not write the screenshot to ") + settings.screenshotPath;
}
