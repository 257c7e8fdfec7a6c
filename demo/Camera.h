#ifndef OV_DEMO_CAMERA_H
#define OV_DEMO_CAMERA_H

#include <QMatrix4x4>
#include <QVector3D>

// A fly camera: a position, a heading (yaw, 0 looks down -z, positive turns
// right), a pitch (positive looks up) and a vertical field of view, all
// angles in degrees.
class Camera {
public:
    QVector3D position{0.0f, 2.0f, 10.0f};
    float yaw = 0.0f;
    float pitch = -8.0f;
    float fov = 60.0f;

    QVector3D forward() const;
    QVector3D right() const;

    // Moves by the given amounts along forward, right and world up.
    void move(float ahead, float aside, float up);
    // Turns by the given angles, keeping the pitch short of straight up/down.
    void turn(float yawDegrees, float pitchDegrees);
    // Narrows (positive) or widens the field of view, within sensible limits.
    void zoom(float degrees);

    QMatrix4x4 viewProjection(float aspect) const;

    static constexpr float minPitch = -89.0f;
    static constexpr float maxPitch = 89.0f;
    static constexpr float minFov = 15.0f;
    static constexpr float maxFov = 110.0f;
};

#endif
