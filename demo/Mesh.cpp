/*
 * Copies vertices into a GPU buffer once and draws them from there as often as needed. Upload must
 * come before draw, and may be repeated to replace the contents.
 */
#include <GL/glew.h>

#include "Mesh.h"

#include <cstddef>

void Mesh::upload(const std::vector<Vertex>& vertices, unsigned primitive) {
    // Frees the names of an earlier upload, which would otherwise be lost when overwritten.
    release();
    mode = primitive;
    count = static_cast<int>(vertices.size());
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
    // The vertex array records the buffer bound at this moment, so both must be bound first.
    const auto attribute = [](GLuint index, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offset));
    };
    attribute(0, offsetof(Vertex, position));
    attribute(1, offsetof(Vertex, normal));
    attribute(2, offsetof(Vertex, colour));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Mesh::draw() const {
    glBindVertexArray(vao);
    glDrawArrays(mode, 0, count);
}

void Mesh::release() {
    if (vbo != 0)
        glDeleteBuffers(1, &vbo);
    if (vao != 0)
        glDeleteVertexArrays(1, &vao);
    // Zeroed names make a second release harmless.
    vao = vbo = 0;
    count = 0;
}
