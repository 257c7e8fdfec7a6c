/*
 * Runs the demo as a child process and turns its standard output into parsed trace lines under
 * deadlines. What readLine() reads goes into two buffers: out keeps the whole text, while pending
 * is cut into complete lines that waitForTrace() parses and filters. Environment changes count
 * only before start(), and the exit code is meaningful only after finish().
 */
#include "DemoProcess.h"

#include <QElapsedTimer>

DemoProcess::DemoProcess() : environment(QProcessEnvironment::systemEnvironment()) {}

DemoProcess::~DemoProcess() {
    // A test that fails midway leaves the child running, and it must not outlive this object.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void DemoProcess::setEnvironment(const QString& name, const QString& value) {
    environment.insert(name, value);
}

bool DemoProcess::start(const QStringList& arguments) {
    process.setProcessEnvironment(environment);
    // The suites run once per kind of surface.
    QStringList withSurface;
    if (qEnvironmentVariable("OV_TEST_SURFACE") == QLatin1String("native"))
        withSurface << QStringLiteral("--surface") << QStringLiteral("native");
    withSurface << arguments;
    process.start(QStringLiteral(OV_DEMO_PATH), withSurface);
    return process.waitForStarted(10000);
}

bool DemoProcess::readLine(QByteArray& line, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Buffered text comes first: a chunk of two and a half lines serves two calls, even with
        // no time left, and the half waits for its newline.
        const int end = pending.indexOf('\n');
        if (end >= 0) {
            line = pending.left(end);
            pending.remove(0, end + 1);
            return true;
        }
        const qint64 left = milliseconds - timer.elapsed();
        if (left <= 0)
            return false;
        // The last output may still be unread when the child has ended, so it is drained before
        // giving up. A tail without a newline is not returned as a line.
        if (process.state() == QProcess::NotRunning) {
            const QByteArray rest = process.readAllStandardOutput();
            if (rest.isEmpty())
                return false;
            out += rest;
            pending += rest;
            continue;
        }
        process.waitForReadyRead(static_cast<int>(qMin<qint64>(left, 200)));
        const QByteArray chunk = process.readAllStandardOutput();
        out += chunk;
        pending += chunk;
    }
}

bool DemoProcess::nextTrace(TraceLine& line, int milliseconds) {
    return waitForTrace([](const TraceLine&) { return true; }, line, milliseconds);
}

// Rejected lines are consumed too, so the next call goes on behind the last line read. Each read
// gets only the time that remains, so a stream of unwanted lines cannot stretch the deadline.
bool DemoProcess::waitForTrace(const std::function<bool(const TraceLine&)>& accept, TraceLine& line,
                               int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    QByteArray text;
    while (timer.elapsed() < milliseconds) {
        if (!readLine(text, static_cast<int>(milliseconds - timer.elapsed())))
            return false;
        TraceLine parsed;
        if (parsed.parse(text) && accept(parsed)) {
            line = parsed;
            return true;
        }
    }
    return false;
}

bool DemoProcess::finish(int milliseconds) {
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    out += process.readAllStandardOutput();
    return true;
}

QByteArray DemoProcess::errors() {
    // Reading empties the channel, so the text is collected to keep repeated calls complete.
    err += process.readAllStandardError();
    return err;
}

QByteArray DemoProcess::transcript() {
    out += process.readAllStandardOutput();
    return "stdout:\n" + out + "\nstderr:\n" + errors();
}

// A failed start or a crash gives -1 as well. The extra variables are laid over the inherited
// environment.
int DemoProcess::run(const QStringList& arguments, QByteArray* errors,
                     const QProcessEnvironment& extra) {
    DemoProcess demo;
    for (const QString& name : extra.keys())
        demo.setEnvironment(name, extra.value(name));
    if (!demo.start(arguments))
        return -1;
    const bool ended = demo.finish();
    if (errors)
        *errors = demo.errors();
    return ended && !demo.crashed() ? demo.exitCode() : -1;
}
