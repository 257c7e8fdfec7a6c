/*
 * Turns yaw and pitch in degrees into directions, moves the position along them, and combines
 * position, direction and field of view into one matrix.
 */
#include "Camera.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

QVector3D Camera::forward() const {
    const float y = qDegreesToRadians(yaw);
    const float p = qDegreesToRadians(pitch);
    return {std::cos(p) * std::sin(y), std::sin(p), -std::cos(p) * std::cos(y)};
}

QVector3D Camera::right() const {
    const float y = qDegreesToRadians(yaw);
    return {std::cos(y), 0.0f, std::sin(y)};
}

void Camera::move(float ahead, float aside, float up) {
    position += forward() * ahead + right() * aside + QVector3D(0.0f, up, 0.0f);
    // Staying above the ground keeps the grid from vanishing edge-on.
    position.setY(std::max(position.y(), 0.1f));
}

void Camera::turn(float yawDegrees, float pitchDegrees) {
    // fmod keeps the sign, so yaw stays strictly between -360 and 360: 350 plus 20 gives 10.
    yaw = std::fmod(yaw + yawDegrees, 360.0f);
    pitch = std::clamp(pitch + pitchDegrees, minPitch, maxPitch);
}

void Camera::zoom(float degrees) {
    fov = std::clamp(fov - degrees, minFov, maxFov);
}

QMatrix4x4 Camera::viewProjection(float aspect) const {
    QMatrix4x4 m;
    m.perspective(fov, aspect, 0.05f, 500.0f);
    // The pitch limits in turn matter here: a direction parallel to the up vector would leave
    // lookAt no sideways axis.
    m.lookAt(position, position + forward(), QVector3D(0.0f, 1.0f, 0.0f));
    return m;
}
