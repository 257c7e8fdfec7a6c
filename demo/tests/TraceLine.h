#ifndef OV_DEMO_TESTS_TRACELINE_H
#define OV_DEMO_TESTS_TRACELINE_H

#include <QByteArray>
#include <QStringList>
#include <QVector3D>

// One "trace ..." line of the demo, read back field by field.
struct TraceLine {
    long frame = 0;
    double time = 0.0;
    QVector3D position;
    double yaw = 0.0;
    double pitch = 0.0;
    double fov = 0.0;
    QStringList keys;
    bool right = false;
    double deltaX = 0.0;
    double deltaY = 0.0;

    // False for any other line or a trace line missing a field.
    bool parse(const QByteArray& line);
};

#endif
