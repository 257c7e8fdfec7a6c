#ifndef OV_DEMO_MESHBUILDER_H
#define OV_DEMO_MESHBUILDER_H

#include "Mesh.h"

#include <QVector3D>

#include <vector>

// Collects flat-shaded solids, already placed in world space, as triangles
// (or grid lines as line pairs) for one Mesh.
class MeshBuilder {
public:
    // An axis-aligned box standing on its lowest face.
    void addBox(const QVector3D& baseCentre, const QVector3D& size, const QVector3D& colour);
    // A square pyramid standing on its base.
    void addPyramid(const QVector3D& baseCentre, float base, float height, const QVector3D& colour);
    // A sphere of rings x segments faces.
    void addSphere(const QVector3D& centre, float radius, int rings, int segments,
                   const QVector3D& colour);
    // A square in the y = height plane, facing up.
    void addGround(float halfExtent, float height, const QVector3D& colour);
    // Lines every `step` units across a square in the y = height plane.
    void addGridLines(float halfExtent, float step, float height, const QVector3D& colour);

    const std::vector<Vertex>& vertices() const { return data; }

private:
    void addVertex(const QVector3D& p, const QVector3D& n, const QVector3D& c);
    void addTriangle(const QVector3D& a, const QVector3D& b, const QVector3D& c,
                     const QVector3D& colour);
    void addQuad(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& d,
                 const QVector3D& colour);

    std::vector<Vertex> data;
};

#endif
