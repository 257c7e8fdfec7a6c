#ifndef OV_DEMO_DEMOOPTIONS_H
#define OV_DEMO_DEMOOPTIONS_H

#include "Camera.h"

#include <ov/widget/OVWidget.h>

#include <QSize>
#include <QString>
#include <QStringList>

// The command line of the demo, checked as a whole before any window exists.
struct DemoOptions {
    long frames = 0;
    QString screenshot;
    double interval = 1.0 / 60.0;
    QSize size{960, 600};
    long trace = 0;
    Camera camera;
    ov::OVWidget::SurfaceKind surface = ov::OVWidget::SurfaceKind::Widget;

    enum class Outcome { Run, Exit };
    // Parses `arguments` (program name first). Returns Run with the options
    // filled in, or Exit with `exitCode` set: 0 after --help/--version, 2
    // with `message` for anything it does not accept.
    Outcome parse(const QStringList& arguments);

    int exitCode = 0;
    QString message;
};

#endif
