/*
 * Builds shapes as a flat list of unindexed vertices, each carrying its own position, normal and
 * colour. Boxes, pyramids and the ground go through quads and triangles, which derive one normal
 * per face from the corner order. Spheres and grid lines add vertices directly because they supply
 * their own normals. Triangles and line pairs share the same list, so one builder should hold only
 * one of the two kinds.
 */
#include "MeshBuilder.h"

#include <cmath>

namespace {

constexpr float pi = 3.14159265358979f;

} // namespace

void MeshBuilder::addVertex(const QVector3D& p, const QVector3D& n, const QVector3D& c) {
    data.push_back({{p.x(), p.y(), p.z()}, {n.x(), n.y(), n.z()}, {c.x(), c.y(), c.z()}});
}

// Counter-clockwise seen from the front; the face normal follows from that.
void MeshBuilder::addTriangle(const QVector3D& a, const QVector3D& b, const QVector3D& c,
                              const QVector3D& colour) {
    // With a at the origin, b = (1, 0, 0) and c = (0, 0, -1), the cross product is (0, 1, 0),
    // facing up. Swapping two corners would flip the normal and the lighting with it.
    const QVector3D n = QVector3D::crossProduct(b - a, c - a).normalized();
    addVertex(a, n, colour);
    addVertex(b, n, colour);
    addVertex(c, n, colour);
}

void MeshBuilder::addQuad(const QVector3D& a, const QVector3D& b, const QVector3D& c,
                          const QVector3D& d, const QVector3D& colour) {
    // Split along the diagonal from a to c; both halves keep the winding, so a flat quad gets one
    // normal.
    addTriangle(a, b, c, colour);
    addTriangle(a, c, d, colour);
}

void MeshBuilder::addBox(const QVector3D& baseCentre, const QVector3D& size,
                         const QVector3D& colour) {
    // Only x and z are centred; y starts at the base. Size (2, 2, 2) at the origin spans -1 to 1
    // in x and z but 0 to 2 in y.
    const float x0 = baseCentre.x() - size.x() / 2, x1 = baseCentre.x() + size.x() / 2;
    const float y0 = baseCentre.y(), y1 = baseCentre.y() + size.y();
    const float z0 = baseCentre.z() - size.z() / 2, z1 = baseCentre.z() + size.z() / 2;
    // The digits tell low from high in x, y, z order: p101 is x1, y0, z1.
    const QVector3D p000(x0, y0, z0), p100(x1, y0, z0), p010(x0, y1, z0), p110(x1, y1, z0);
    const QVector3D p001(x0, y0, z1), p101(x1, y0, z1), p011(x0, y1, z1), p111(x1, y1, z1);
    addQuad(p001, p101, p111, p011, colour); // +z
    addQuad(p100, p000, p010, p110, colour); // -z
    addQuad(p101, p100, p110, p111, colour); // +x
    addQuad(p000, p001, p011, p010, colour); // -x
    addQuad(p011, p111, p110, p010, colour); // +y
    addQuad(p000, p100, p101, p001, colour); // -y
}

void MeshBuilder::addPyramid(const QVector3D& baseCentre, float base, float height,
                             const QVector3D& colour) {
    const float h = base / 2;
    const QVector3D a = baseCentre + QVector3D(-h, 0, h), b = baseCentre + QVector3D(h, 0, h);
    const QVector3D c = baseCentre + QVector3D(h, 0, -h), d = baseCentre + QVector3D(-h, 0, -h);
    const QVector3D top = baseCentre + QVector3D(0, height, 0);
    addTriangle(a, b, top, colour);
    addTriangle(b, c, top, colour);
    addTriangle(c, d, top, colour);
    addTriangle(d, a, top, colour);
    // The base runs in reverse order so that its normal points down, away from the solid.
    addQuad(a, d, c, b, colour);
}

void MeshBuilder::addSphere(const QVector3D& centre, float radius, int rings, int segments,
                            const QVector3D& colour) {
    // Gives a unit vector, usable both as normal and, scaled, as offset from the centre. Ring 0 is
    // the top pole and the last ring the bottom one. The minus on z makes the corners run
    // counter-clockwise seen from outside.
    const auto point = [&](int ring, int segment) {
        const float theta = pi * static_cast<float>(ring) / static_cast<float>(rings);
        const float phi = 2 * pi * static_cast<float>(segment) / static_cast<float>(segments);
        return QVector3D(std::sin(theta) * std::cos(phi), std::cos(theta),
                         -std::sin(theta) * std::sin(phi));
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const QVector3D n[4] = {point(r, s), point(r + 1, s), point(r + 1, s + 1),
                                    point(r, s + 1)};
            // Smooth normals: the sphere's own direction at each corner.
            const int order[6] = {0, 1, 2, 0, 2, 3};
            // The triangles that collapse at the poles are harmless.
            for (int i : order)
                addVertex(centre + n[i] * radius, n[i], colour);
        }
    }
}

void MeshBuilder::addGround(float halfExtent, float height, const QVector3D& colour) {
    const float e = halfExtent;
    addQuad({-e, height, e}, {e, height, e}, {e, height, -e}, {-e, height, -e}, colour);
}

void MeshBuilder::addGridLines(float halfExtent, float step, float height,
                               const QVector3D& colour) {
    const QVector3D up(0, 1, 0);
    // Step must be above zero. Extent 60 with step 2 gives 30, so i covers 61 positions with two
    // lines each. Extent 5 with step 2 stops at 4, short of the edge.
    const int lines = static_cast<int>(std::floor(halfExtent / step));
    for (int i = -lines; i <= lines; ++i) {
        const float t = static_cast<float>(i) * step;
        addVertex({t, height, -halfExtent}, up, colour);
        addVertex({t, height, halfExtent}, up, colour);
        addVertex({-halfExtent, height, t}, up, colour);
        addVertex({halfExtent, height, t}, up, colour);
    }
}
