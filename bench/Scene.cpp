/*
 * Draws the benchmark's frame with OpenGL: a cleared background and, for the triangles workload, a
 * lit sphere turning on it. create() has to run first with the context current; it loads the entry
 * points and builds the program and the vertex buffer that render() uses. reshape() only stores
 * the size, which the next render() applies. With the clear workload the GL names stay zero, and
 * destroy() skips them.
 */
#include <GL/glew.h>

#include "Scene.h"

#include <QMatrix4x4>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ovbench {

namespace {

// A sphere of this many rings and segments: 2 x 40 x 50 = 4000 triangles.
constexpr int rings = 40;
constexpr int segments = 50;

const char* vertexSource = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 mvp;
uniform mat3 normalMatrix;
out vec3 shade;
void main() {
    vec3 n = normalize(normalMatrix * normal);
    vec3 light = normalize(vec3(0.4, 0.7, 0.6));
    float diffuse = max(dot(n, light), 0.0);
    shade = vec3(0.1, 0.12, 0.15) + diffuse * vec3(0.8, 0.6, 0.3);
    gl_Position = mvp * vec4(position, 1.0);
}
)";

const char* fragmentSource = R"(#version 330 core
in vec3 shade;
out vec4 color;
void main() { color = vec4(shade, 1.0); }
)";

// A shader that does not compile ends the process with its log, so the caller gets a usable name
// or nothing at all.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        std::exit(2);
    }
    return shader;
}

// theta runs down from the pole on the y axis, phi around it: theta = 0 gives (0, 1, 0) for every
// phi.
void append(std::vector<float>& data, float theta, float phi) {
    const float x = std::sin(theta) * std::cos(phi);
    const float y = std::cos(theta);
    const float z = std::sin(theta) * std::sin(phi);
    // Unit sphere: the normal is the position.
    data.insert(data.end(), {x, y, z, x, y, z});
}

} // namespace

// Two triangles a cell, counting those at the poles that collapse to a line.
int Scene::triangleCount() {
    return 2 * rings * segments;
}

void Scene::create() {
    glewExperimental = GL_TRUE;
    // Debian's GLEW may report a missing GLX display on EGL; the entry points
    // are loaded regardless.
    glewInit();
    // The result of glewInit() is not used; a loaded function pointer is what tells whether GL can
    // be called.
    if (!glCreateShader) {
        std::fprintf(stderr, "no GL entry points\n");
        std::exit(2);
    }
    // Copied while the context is current, so that renderer() needs none later.
    rendererText = std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + ", " +
                   reinterpret_cast<const char*>(glGetString(GL_VERSION));
    glEnable(GL_DEPTH_TEST);
    if (workload == Workload::Clear)
        return;

    std::vector<float> data;
    const float pi = 3.14159265f;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // The cell's corners; its two triangles share the diagonal from (t0, p0) to (t1, p1).
            // Without an index buffer, 2000 cells make 12000 vertices.
            const float t0 = pi * r / rings, t1 = pi * (r + 1) / rings;
            const float p0 = 2 * pi * s / segments, p1 = 2 * pi * (s + 1) / segments;
            append(data, t0, p0);
            append(data, t1, p0);
            append(data, t1, p1);
            append(data, t0, p0);
            append(data, t1, p1);
            append(data, t0, p1);
        }
    vertexCount = static_cast<int>(data.size() / 6);

    program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The shaders are attached, so GL only marks them and frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    mvpLocation = glGetUniformLocation(program, "mvp");
    normalLocation = glGetUniformLocation(program, "normalMatrix");

    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    // Six floats a vertex: the position at byte 0, the normal at byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glBindVertexArray(0);
}

void Scene::reshape(int w, int h) {
    // At least 1, as render() divides by the height.
    width = w > 0 ? w : 1;
    height = h > 0 ? h : 1;
}

void Scene::render(unsigned framebuffer) {
    ++frame;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (workload == Workload::Clear)
        return;

    QMatrix4x4 model;
    // One degree a frame, not by time, so that the n-th frame is the same picture at any rate.
    model.rotate(static_cast<float>(frame % 360), 0.3f, 1.0f, 0.0f);
    QMatrix4x4 view;
    view.translate(0.0f, 0.0f, -3.0f);
    QMatrix4x4 projection;
    projection.perspective(45.0f, float(width) / float(height), 0.1f, 10.0f);
    // Applied from right to left. The unit sphere ends up 2 to 4 units from the eye, within the
    // clip planes at 0.1 and 10.
    const QMatrix4x4 mvp = projection * view * model;
    const QMatrix3x3 normalMatrix = model.normalMatrix();

    glUseProgram(program);
    glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, mvp.constData());
    glUniformMatrix3fv(normalLocation, 1, GL_FALSE, normalMatrix.constData());
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    glBindVertexArray(0);
    glUseProgram(0);
}

void Scene::destroy() {
    if (vbo)
        glDeleteBuffers(1, &vbo);
    if (vao)
        glDeleteVertexArrays(1, &vao);
    if (program)
        glDeleteProgram(program);
    // Zeroed names make a second call do nothing.
    vbo = vao = program = 0;
}

} // namespace ovbench
