#ifndef OV_DEMO_TESTS_DEMOPROCESS_H
#define OV_DEMO_TESTS_DEMOPROCESS_H

#include "TraceLine.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>

// The demo binary as a child process: started with arguments, read line by
// line from its standard output, waited for with deadlines rather than sleeps.
class DemoProcess {
public:
    DemoProcess();
    ~DemoProcess();

    void setEnvironment(const QString& name, const QString& value);
    bool start(const QStringList& arguments);
    qint64 pid() const { return process.processId(); }

    // Reads trace lines until one satisfies `accept` (returned in `line`) or
    // `milliseconds` pass; false on timeout or when the demo ended first.
    bool waitForTrace(const std::function<bool(const TraceLine&)>& accept, TraceLine& line,
                      int milliseconds = 10000);
    // Waits for the next trace line, whatever it says.
    bool nextTrace(TraceLine& line, int milliseconds = 10000);
    // Waits for the demo to end on its own; false if it is still running
    // after `milliseconds` (it is then killed).
    bool finish(int milliseconds = 20000);

    int exitCode() const { return process.exitCode(); }
    bool crashed() const { return process.exitStatus() != QProcess::NormalExit; }
    // Everything read from standard output so far, and all of standard error.
    const QByteArray& output() const { return out; }
    QByteArray errors();
    // Output and errors, for failure messages.
    QByteArray transcript();

    // Runs the demo to the end and returns its exit code (-1 if it hung).
    static int run(const QStringList& arguments, QByteArray* errors = nullptr,
                   const QProcessEnvironment& extra = QProcessEnvironment());

private:
    bool readLine(QByteArray& line, int milliseconds);

    QProcess process;
    QProcessEnvironment environment;
    QByteArray out;
    QByteArray pending;
    QByteArray err;
};

#endif
