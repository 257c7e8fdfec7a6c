#ifndef OV_BENCH_SCENE_H
#define OV_BENCH_SCENE_H

#include <string>

// The drawing shared by every surface of the frame-loop benchmark, so that
// the surfaces differ only in how they get a frame onto the screen.

namespace ovbench {

enum class Workload { Clear, Triangles };

class Scene {
public:
    explicit Scene(Workload workload) : workload(workload) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // With the surface's context current; loads GL entry points.
    void create();
    // In device pixels.
    void reshape(int width, int height);
    // Into the framebuffer object that draws to the surface.
    void render(unsigned framebuffer);
    void destroy();

    static int triangleCount();
    // GL_RENDERER and GL_VERSION of the context create() ran in.
    const std::string& renderer() const { return rendererText; }

private:
    Workload workload;
    int width = 1;
    int height = 1;
    unsigned frame = 0;
    unsigned program = 0;
    unsigned vao = 0;
    unsigned vbo = 0;
    int mvpLocation = -1;
    int normalLocation = -1;
    int vertexCount = 0;
    std::string rendererText;
};

} // namespace ovbench

#endif
