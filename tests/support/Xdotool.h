#ifndef OV_TESTS_XDOTOOL_H
#define OV_TESTS_XDOTOOL_H

// Real input through the X server with xdotool: the events reach the toolkit
// (or a Wayland compositor showing its output on that server) the way a
// person's do.

#include <QProcess>
#include <QStringList>
#include <QtGlobal>

namespace ovtest {

// Runs xdotool with the arguments; false when it failed or is not installed.
inline bool xdotool(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        qWarning("xdotool %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 p.readAllStandardError().constData());
    return ok;
}

} // namespace ovtest

#endif
