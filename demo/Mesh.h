#ifndef OV_DEMO_MESH_H
#define OV_DEMO_MESH_H

#include <vector>

// One vertex as the scene shader reads it: attribute 0 position, 1 normal,
// 2 colour.
struct Vertex {
    float position[3];
    float normal[3];
    float colour[3];
};

// Vertices in a buffer with the vertex array that describes them, drawn as
// one primitive type. Needs a current context for upload, draw and release;
// names not released go with their context.
class Mesh {
public:
    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    void upload(const std::vector<Vertex>& vertices, unsigned primitive);
    void draw() const;
    void release();

private:
    unsigned vao = 0;
    unsigned vbo = 0;
    int count = 0;
    unsigned mode = 0;
};

#endif
