#ifndef OV_BENCH_SURFACES_H
#define OV_BENCH_SURFACES_H

// The surfaces that the frame-loop and pacing benchmarks drive with the same
// scene. A child process shows one surface and measures on command, so that
// the suite can interleave short measurements of surfaces that stay up.

#include "Scene.h"

#include <QString>
#include <Qt>

#include <functional>
#include <vector>

namespace ovbench {

struct RunOptions {
    Workload workload = Workload::Clear;
    float intervalSeconds = 0.0f;
    Qt::TimerType timerType = Qt::PreciseTimer; // of the peer; the widget uses its own
    double warmupSeconds = 0.3;
    int x = 0; // window position, so that the surfaces of a suite do not overlap
    int y = 0;
    int count = 1;             // surfaces in the one window of a grid
    bool exact = false;        // OVWidget::setExactPacing
    bool renderThread = false; // OVWidget::setRenderThread, either kind
    QString mode;              // the child's pacing argument, for surfaces of their own
};

struct RunResult {
    long frames = 0;
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    std::vector<double> intervalsMs;
    std::vector<double> latencyMs; // from the timer's timeout to the frame; toolkit surfaces only
    long deferredUpdates = 0; // update requests that the toolkit posted instead of painting at once
    QString renderer;
    double refreshRate = 0.0;
};

// Reads the suite's commands from stdin: "run <seconds>" or "quit".
// Returns the seconds to measure, or a negative value to end.
double nextCommand();
// Writes one measurement to stdout for the suite.
void report(const RunResult& result);

struct Surface {
    const char* key;
    const char* label;
    bool usesTimer; // paced by a toolkit timer, so it takes part in the pacing runs
    // Shows the surface and measures for every command until the last.
    std::function<void(const RunOptions&)> serve;
};

// Every surface, in the order in which a round runs them.
const std::vector<Surface>& surfaces();
// Windows of options.count surfaces in a grid beside a 10 ms heartbeat
// timer; each reports its aggregate frame rate, the fewest and most frames of
// one surface and the heartbeat's longest gap.
const std::vector<Surface>& gridSurfaces();
// Either kind of OVWidget with its render thread: one window, and a grid of
// options.count in one window as gridSurfaces() has them.
const std::vector<Surface>& threadSurfaces();
const Surface* findSurface(const QString& key);

// Threads of this process, from /proc/self/task.
int threadCount();

// The timer interval that renderPeriodically() gives for these seconds.
int intervalMilliseconds(float seconds);

} // namespace ovbench

#endif
