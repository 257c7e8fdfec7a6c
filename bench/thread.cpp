// The render thread of both kinds of view against the same views on the GUI
// thread and a bare QOpenGLWidget peer: the GUI's heartbeat beside long
// frames, frames during a blocked GUI thread, the cost of a frame, and 16
// threaded views in one window.
//
//   ov_bench_thread suite [options]    prints the tables
//   ov_bench_thread child ...          one surface (used by the suite)
//
// Each surface runs in a child process of its own that measures on command,
// and the rounds interleave them, as in ov_bench.

#include <GL/glew.h>

#include "Child.h"
#include "Scene.h"
#include "Surfaces.h"

#include <ov/render/OVRenderListener.h>
#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QOpenGLWidget>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ovbench;
using SteadyClock = std::chrono::steady_clock;

// Measures how views with and without a render thread behave, in two roles of one executable. As a
// child, main() hands findAny() to runChild(), and the chosen surface's serve function ends in
// serveCommands(), which starts one measurement per command on stdin and prints tab-separated
// results closed by "end". As the suite, Suite starts such children, asks them in turn, gathers
// the values by key and appends one table after another to a shared text. The keys printed by
// serveBurn() and serveBlock() must therefore match those that Suite reads. The frame callback may
// run on a render thread, so what it touches is atomic or locked; the other measuring state
// belongs to the GUI thread.
double milliseconds(SteadyClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Spins on the clock, as a listener's long frame of real work would keep its core.
void busyFor(double seconds) {
    const auto until = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                std::chrono::duration<double>(seconds));
    while (SteadyClock::now() < until) {
    }
}

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
// Longer than the 16.7 ms period on purpose: such frames cannot keep up with 1/60 s, and on the
// GUI thread each one holds up about three beats of the 10 ms heartbeat.
constexpr double frameBurnSeconds = 0.030;
// Used for the pacing as well as for the number of frames due, so the two cannot drift apart.
constexpr float period = 1.0f / 60.0f;

// QApplication keeps a reference to argc and the pointer to argv, so both have to outlive it;
// hence globals and not locals of the serve functions.
int appArgc = 1;
char appName[] = "ov_bench_thread";
char* appArgv[] = {appName, nullptr};

// Native and Widget are the two surface kinds of OVWidget, Peer the plain QOpenGLWidget.
enum class Kind { Native, Widget, Peer };

// Draws the scene and calls `frame` first, on whichever thread draws.
class ProbeListener : public ov::OVRenderListener {
public:
    explicit ProbeListener(std::function<void()> frame) : frame(std::move(frame)) {}
    void create(ov::OVRenderArea&) override { scene.create(); }
    void reshape(ov::OVRenderArea& area) override {
        // The framebuffer size, not the widget size, because Scene::reshape() counts in device
        // pixels.
        scene.reshape(area.getFramebufferWidth(), area.getFramebufferHeight());
    }
    void render(ov::OVRenderArea& area) override {
        // Before the drawing, so that a time taken in the callback is the start of the frame and a
        // busy-wait in it belongs to the frame.
        frame();
        scene.render(area.getDefaultFramebuffer());
    }
    void stop(ov::OVRenderArea&) override {}

private:
    // Fixed to the clear scene: the workload argument of the child has no effect on the probes.
    Scene scene{Workload::Clear};
    std::function<void()> frame;
};

// What a host would write without the library: a timer calling repaint().
class ProbePeer : public QOpenGLWidget {
public:
    explicit ProbePeer(std::function<void()> frame) : frame(std::move(frame)) {
        timer.setTimerType(Qt::PreciseTimer);
        // repaint() paints within the timeout, whereas update() would only post a request; the
        // overload without arguments has to be picked by hand.
        QObject::connect(&timer, &QTimer::timeout, this, qOverload<>(&QWidget::repaint));
    }
    // Public because ProbeSurface starts and stops it directly; it does not run before that.
    QTimer timer;

protected:
    void initializeGL() override { scene.create(); }
    void resizeGL(int w, int h) override {
        // Qt passes logical sizes here. A width of 800 at a ratio of 1.25 becomes 1000 device
        // pixels.
        scene.reshape(static_cast<int>(std::lround(w * devicePixelRatioF())),
                      static_cast<int>(std::lround(h * devicePixelRatioF())));
    }
    void paintGL() override {
        frame();
        // A QOpenGLWidget draws into a framebuffer object of its own, so 0 would be the wrong
        // target.
        scene.render(defaultFramebufferObject());
    }

private:
    Scene scene{Workload::Clear};
    std::function<void()> frame;
};

// One shown surface of a kind, paced on command.
class ProbeSurface {
public:
    // Builds either the peer or an OVWidget with one listener, and shows it without pacing; frames
    // at a set rate begin with start(). For the peer `thread` is ignored.
    ProbeSurface(Kind kind, bool thread, const RunOptions& options, std::function<void()> frame) {
        if (kind == Kind::Peer) {
            peer = new ProbePeer(std::move(frame));
            window.reset(peer);
        } else {
            view = new ov::OVWidget(kind == Kind::Widget ? ov::OVWidget::SurfaceKind::Widget
                                                         : ov::OVWidget::SurfaceKind::NativeWindow);
            window.reset(view);
            view->addRenderListener(*new ProbeListener(std::move(frame)));
            if (thread)
                view->setRenderThread(true);
        }
        window->resize(windowWidth, windowHeight);
        window->move(options.x, options.y);
        window->show();
    }

    // The peer's timer has whole milliseconds only: exact asks nothing of it.
    void start(float seconds, bool exact) {
        if (peer) {
            peer->timer.start(intervalMilliseconds(seconds));
            return;
        }
        // The pacing mode is set anew on each start, before the periodic rendering that is to use
        // it.
        view->setExactPacing(exact);
        view->renderPeriodically(seconds);
    }

    // Ends the pacing only; the window stays up for the next command.
    void stop() {
        if (peer)
            peer->timer.stop();
        else
            view->stopRenderPeriodically();
    }

    QWidget* widget() const { return window.get(); }

private:
    // Owns the widget. Of `view` and `peer` exactly one is set, and it points to the same object,
    // so neither may be deleted through them.
    std::unique_ptr<QWidget> window;
    ov::OVWidget* view = nullptr;
    ProbePeer* peer = nullptr;
};

// Calls `run(seconds)` for each of the suite's commands; `run` calls the
// function it is given when its report is out.
void serveCommands(const std::function<void(double, std::function<void()>)>& run) {
    // File descriptor 0 is stdin. Watching it from the event loop lets the surface keep painting
    // between commands.
    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        const double seconds = nextCommand();
        // The next command waits in the pipe until this measurement is done.
        commands.setEnabled(false);
        if (seconds < 0) {
            // exit(), not quit(): quit() closes the windows.
            QCoreApplication::exit(0);
            return;
        }
        // Both callers only arm timers in `run` and return, so the end of the measurement is told
        // by the callback and not by the return.
        run(seconds, [&] { commands.setEnabled(true); });
    });
    QCoreApplication::exec();
}

// Rounds to the nearest millisecond where a plain cast would cut off: 0.0298 s gives 30, not 29.
int msecs(double seconds) {
    return int(std::lround(seconds * 1000.0));
}

// Frames whose render busy-waits 30 ms, paced at options.intervalSeconds, and
// a 10 ms heartbeat timer on the GUI thread: the heartbeat's gaps.
void serveBurn(const RunOptions& options, Kind kind, bool thread) {
    QApplication app(appArgc, appArgv);
    // Atomic because the callback counts on the render thread when there is one, while the GUI
    // thread reads.
    std::atomic<long> frames{0};
    ProbeSurface surface(kind, thread, options, [&] {
        frames.fetch_add(1, std::memory_order_relaxed);
        busyFor(frameBurnSeconds);
    });
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    // Keeps the beats of the warm-up out of the gaps. It needs no lock, as the heartbeat and both
    // single shots run on the GUI thread.
    bool measuring = false;
    std::vector<double> gaps;
    SteadyClock::time_point start, lastBeat;
    long framesAtStart = 0;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        if (!measuring)
            return;
        const auto now = SteadyClock::now();
        gaps.push_back(milliseconds(now - lastBeat));
        lastBeat = now;
    });
    serveCommands([&](double seconds, std::function<void()> done) {
        surface.start(options.intervalSeconds, options.exact);
        heartbeat.start(10);
        // The span starts here and not at the command, so the first frames after start() do not
        // count.
        QTimer::singleShot(msecs(options.warmupSeconds), [&] {
            gaps.clear();
            measuring = true;
            start = lastBeat = SteadyClock::now();
            framesAtStart = frames.load();
        });
        // `done` is copied because the parameter is gone by the time this fires; the references
        // reach only locals of serveBurn(), which live until serveCommands() returns.
        QTimer::singleShot(msecs(options.warmupSeconds + seconds), [&, done] {
            const auto now = SteadyClock::now();
            // The wait for the end counts as a beat: a starved loop delays it too.
            gaps.push_back(milliseconds(now - lastBeat));
            measuring = false;
            heartbeat.stop();
            surface.stop();
            // From the clock and not from `seconds`, since a starved event loop fires late: 100
            // frames in an actual 3.03 s are 33.0 fps, not 33.3.
            const double span = milliseconds(now - start) / 1000.0;
            // The wait added above makes `gaps` non-empty, which max_element needs, and it is
            // included in the number of beats.
            std::printf("gap\t%.3f\ngapP99\t%.3f\nbeats\t%zu\nfps\t%.3f\nqt\t%s\nend\n",
                        *std::max_element(gaps.begin(), gaps.end()), quantile(gaps, 0.99),
                        gaps.size(), double(frames.load() - framesAtStart) / span, qVersion());
            // Stdout is a pipe here and buffered; without the flush the suite would go on waiting
            // for the "end" line.
            std::fflush(stdout);
            done();
        });
    });
}

// The starts of the paints of a widget and its children, where the toolkit
// composes a frame of the widget kind or the peer.
class PaintTimes : public QObject {
public:
    // The filter sits on the application so that one object sees the paints of the root and of
    // every child, including children made later.
    explicit PaintTimes(QWidget* root) : root(root) { qApp->installEventFilter(this); }
    ~PaintTimes() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            // isAncestorOf() is false for the widget itself, so the root is compared separately.
            if (widget == root || root->isAncestorOf(widget))
                times.push_back(SteadyClock::now());
        }
        // False lets the paint go on to its receiver: this only watches.
        return false;
    }

    std::vector<SteadyClock::time_point> times; // GUI thread only

private:
    QWidget* root;
};

// Frames of the clear scene at exact pacing 1/60 s and, after the warm-up, a
// slot that holds the GUI thread for `seconds`, busy or asleep: the frames
// that start while it runs, and for the kinds that the toolkit composes the
// paints inside it and the wait from its end to the first paint.
void serveBlock(const RunOptions& options, Kind kind, bool thread) {
    QApplication app(appArgc, appArgv);
    std::mutex mutex;
    std::vector<SteadyClock::time_point> times;
    // Room made in advance, so that recording a frame does not normally reallocate; clear() keeps
    // it for the next command.
    times.reserve(4096);
    ProbeSurface surface(kind, thread, options, [&] {
        // Taken before the lock, so that waiting for the mutex does not shift the frame's start.
        const auto now = SteadyClock::now();
        const std::lock_guard<std::mutex> lock(mutex);
        times.push_back(now);
    });
    // A native window's frames reach the screen by their swap, not a paint.
    std::unique_ptr<PaintTimes> paints;
    if (kind != Kind::Native)
        paints = std::make_unique<PaintTimes>(surface.widget());
    // Any mode other than "sleep" blocks busily. Asleep, the GUI thread leaves its core to others;
    // busy, it competes with the render thread.
    const bool sleep = options.mode == QLatin1String("sleep");
    SteadyClock::time_point blockStart, blockEnd;
    serveCommands([&](double seconds, std::function<void()> done) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // Only the frames of this command may be left when the evaluation runs.
            times.clear();
        }
        if (paints)
            paints->times.clear();
        surface.start(period, true);
        // `seconds` and `done` are copied because this runs after the command's function has
        // returned.
        QTimer::singleShot(msecs(options.warmupSeconds), [&, seconds, done] {
            blockStart = SteadyClock::now();
            if (sleep)
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            else
                busyFor(seconds);
            blockEnd = SteadyClock::now();
            // Past the frame that the end of the block lets through.
            QTimer::singleShot(100, [&, done] {
                surface.stop();
                long inside = 0;
                double longest = 0.0;
                // Starting from the block's start makes the wait for the first frame count as a
                // gap.
                auto last = blockStart;
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    for (const auto& t : times)
                        if (t >= blockStart && t < blockEnd) {
                            ++inside;
                            // In a block of 500 ms with frames at 10, 200 and 300 ms the gaps are
                            // 10, 190 and 100 ms, and the remaining 200 ms to the end, added after
                            // the loop, is the longest.
                            longest = std::max(longest, milliseconds(t - last));
                            last = t;
                        }
                }
                // Without a frame inside, this is the full length of the block.
                longest = std::max(longest, milliseconds(blockEnd - last));
                // These two keys are left out for the native kind; Suite::blocked() takes their
                // absence as a "-" in the table.
                if (paints) {
                    long shown = 0;
                    double after = -1.0;
                    for (const auto& t : paints->times) {
                        if (t >= blockStart && t < blockEnd)
                            ++shown;
                        // The negative value marks that no paint has been found yet, so only the
                        // first one from the block's end on is kept.
                        if (t >= blockEnd && after < 0.0)
                            after = milliseconds(t - blockEnd);
                    }
                    std::printf("shown\t%ld\nshownAfter\t%.3f\n", shown, after);
                }
                // The frames due come from the measured block: 500 ms / 16.667 ms = 30.
                std::printf("frames\t%ld\ndue\t%.3f\nlongest\t%.3f\nblock\t%.3f\nqt\t%s\nend\n",
                            inside, milliseconds(blockEnd - blockStart) / (1000.0 * double(period)),
                            longest, milliseconds(blockEnd - blockStart), qVersion());
                std::fflush(stdout);
                done();
            });
        });
    });
}

// One row of the tables and the arguments of its probe.
struct Probe {
    const char* key; // burn-<key>, block-<key>, and the frame loop's surface
    const char* label;
    Kind kind;
    bool thread;
};

// The surfaces of every table, in the order in which a round runs them; each
// kind's render thread right before the same kind on the GUI thread.
const Probe probes[] = {
    {"native-thread", "OVWidget(NativeWindow), render thread", Kind::Native, true},
    {"native", "OVWidget(NativeWindow), GUI thread", Kind::Native, false},
    {"widget-thread", "OVWidget, render thread", Kind::Widget, true},
    {"widget", "OVWidget", Kind::Widget, false},
    {"peer", "QOpenGLWidget peer", Kind::Peer, false},
};

// The thread's row over the GUI thread's of the same kind, as indices of probes.
struct Pair {
    const char* kind;
    // Positions in `probes`. grid() takes its labels by position too, so a changed order there has
    // to be followed in both places.
    std::size_t thread, gui;
};
const Pair pairs[] = {{"native", 0, 1}, {"widget", 2, 3}};

const std::vector<Surface>& probeSurfaces() {
    static const std::vector<Surface> list = [] {
        static std::vector<std::string> keys; // the surfaces' keys point into it
        // Two keys for each probe. The reserve is required: a reallocation would move the strings
        // and leave the c_str() pointers already stored in `surfaces` dangling.
        keys.reserve(2 * std::size(probes));
        std::vector<Surface> surfaces;
        for (const Probe& p : probes) {
            keys.push_back(std::string("burn-") + p.key);
            // `p` is captured by copy, so the stored function does not depend on the loop's
            // reference.
            surfaces.push_back({keys.back().c_str(), p.label, true,
                                [p](const RunOptions& o) { serveBurn(o, p.kind, p.thread); }});
        }
        for (const Probe& p : probes) {
            keys.push_back(std::string("block-") + p.key);
            surfaces.push_back({keys.back().c_str(), p.label, true,
                                [p](const RunOptions& o) { serveBlock(o, p.kind, p.thread); }});
        }
        return surfaces;
    }();
    return list;
}

// The "burn-" and "block-" keys are found here; the plain and "grid-" keys of cost() and grid()
// fall through to the shared surfaces. The pointer stays valid because the list is static.
const Surface* findAny(const QString& key) {
    for (const Surface& s : probeSurfaces())
        if (key == QLatin1String(s.key))
            return &s;
    return findSurface(key);
}

// --- suite ------------------------------------------------------------------

class Suite {
public:
    int rounds = 5;
    int costRounds = 16;
    double seconds = 3.0;
    double costSeconds = 0.5;
    double blockSeconds = 0.5;

    // The tables collect in `text` and are printed together at the end.
    void run() {
        responsiveness();
        blocked();
        cost();
        grid();
        std::fputs(qPrintable(text), stdout);
    }

private:
    static void progress(const QString& what) {
        // To stderr, so that stdout carries nothing but the tables and can be redirected.
        std::fprintf(stderr, "  %s\n", qPrintable(what));
        std::fflush(stderr);
    }

    static QString fixed(double x, int precision) { return QString::number(x, 'f', precision); }

    void responsiveness() {
        QTextStream out(&text);
        out << "### Render thread: GUI heartbeat beside frames of 30 ms (a listener that "
               "busy-waits 30 ms in render, a 10 ms QTimer on the GUI thread; median "
               "(interquartile range) of "
            << rounds << " interleaved rounds of " << seconds
            << " s)\n\n| interval | surface | heartbeat longest gap ms | heartbeat p99 ms | "
               "frames/s |\n|---|---|---:|---:|---:|\n";
        // The peer's timer has whole milliseconds only: its exact row is its 17 ms.
        struct Interval {
            // `pacing` is the child's fourth argument, which sets how the frames are timed.
            const char* name;
            float seconds;
            const char* pacing;
        };
        const Interval intervals[] = {{"0 ms", 0.0f, "precise"},
                                      {"1/60 s", period, "precise"},
                                      {"exact 1/60 s", period, "exact"}};
        for (const auto& [name, interval, pacing] : intervals) {
            // New children for each interval, since the interval is fixed when a child starts;
            // those of the previous one end with their vector.
            std::vector<std::unique_ptr<Child>> children;
            for (std::size_t i = 0; i < std::size(probes); ++i)
                children.push_back(std::make_unique<Child>(
                    QStringLiteral("burn-%1").arg(probes[i].key), QStringLiteral("clear"), interval,
                    QLatin1String(pacing), 0.5, int(i)));
            settle(children);
            const std::size_t n = children.size();
            std::vector<std::vector<double>> gap(n), p99(n), fps(n);
            progress(QStringLiteral("heartbeat beside 30 ms frames at %1, %2 rounds")
                         .arg(QLatin1String(name))
                         .arg(rounds));
            for (int round = 0; round < rounds; ++round)
                for (std::size_t k = 0; k < n; ++k) {
                    // With five surfaces round 0 runs 0 to 4 and round 1 runs 4 to 0. The results
                    // are stored under i and not k, so the rows keep their order.
                    const std::size_t i = inTurn(round, k, n);
                    const Values v = children[i]->measure(seconds);
                    gap[i].push_back(num(v, "gap"));
                    p99[i].push_back(num(v, "gapP99"));
                    fps[i].push_back(num(v, "fps"));
                }
            for (std::size_t i = 0; i < n; ++i)
                out << "| " << name << " | " << probes[i].label << " | " << spread(gap[i], 1)
                    << " | " << spread(p99[i], 1) << " | " << fixed(median(fps[i]), 1) << " |\n";
        }
        out << '\n';
    }

    void blocked() {
        QTextStream out(&text);
        // 0.5 s at 1/60 s is 30 frames, the same reckoning as the child's own "due".
        const double due = blockSeconds / double(period);
        out << "### Render thread: frames while a slot holds the GUI thread for "
            << blockSeconds * 1000.0
            << " ms (clear only, setExactPacing(true) then renderPeriodically(1/60.0), the "
               "peer's timer 17 ms; median of "
            << rounds << " interleaved rounds)\n\nFrames: those that started inside the slot, of "
            << fixed(due, 0)
            << " due. Fewest: of one round. Longest gap: between the slot's start, the frames "
               "inside it and its end. Shown: the toolkit's paints of the surface inside the "
               "slot, where it composes the widget kind's and the peer's frames; first shown "
               "after: from the slot's end to the first of them (a native window shows its "
               "frames by their swap: -).\n\n| slot | surface | frames | fewest | longest gap ms "
               "| shown | first shown after ms |\n|---|---|---:|---:|---:|---:|---:|\n";
        const char* modes[] = {"busy", "sleep"};
        std::vector<std::unique_ptr<Child>> children;
        // Runs parallel to `children`: the same index names the mode and the probe of a child.
        std::vector<std::pair<const char*, const Probe*>> cases;
        // All the children of both modes are up at once, so that the rounds interleave busy and
        // sleeping blocks too.
        for (const char* mode : modes)
            for (const Probe& p : probes) {
                // cases.size() is read before this case is added, so the window slots count up
                // from 0 across both modes.
                children.push_back(std::make_unique<Child>(
                    QStringLiteral("block-%1").arg(p.key), QStringLiteral("clear"), period,
                    QLatin1String(mode), 0.5, int(cases.size())));
                cases.emplace_back(mode, &p);
            }
        for (const auto& child : children) // settles each with a short block
            child->measure(0.05);
        const std::size_t n = children.size();
        std::vector<std::vector<double>> frames(n), longest(n), shown(n), after(n);
        progress(QStringLiteral("frames during a blocked GUI thread, %1 rounds").arg(rounds));
        for (int round = 0; round < rounds; ++round)
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t i = inTurn(round, k, n);
                const Values v = children[i]->measure(blockSeconds);
                frames[i].push_back(num(v, "frames"));
                longest[i].push_back(num(v, "longest"));
                // Skipped for the native kind, whose vectors then stay empty.
                if (v.contains(QStringLiteral("shown"))) {
                    shown[i].push_back(num(v, "shown"));
                    after[i].push_back(num(v, "shownAfter"));
                }
            }
        // An empty vector has no median, so it is caught before median() is called.
        const auto column = [](const std::vector<double>& v, int precision) {
            return v.empty() ? QStringLiteral("-") : fixed(median(v), precision);
        };
        for (std::size_t i = 0; i < n; ++i)
            out << "| " << cases[i].first << " | " << cases[i].second->label << " | "
                << fixed(median(frames[i]), 1) << " | "
                << fixed(*std::min_element(frames[i].begin(), frames[i].end()), 0) << " | "
                << fixed(median(longest[i]), 1) << " | " << column(shown[i], 1) << " | "
                << column(after[i], 1) << " |\n";
        out << '\n';
    }

    // The frame loop of ov_bench's surfaces, with each kind's render thread.
    void cost() {
        const std::size_t n = std::size(probes);
        // Both tables come from the same runs, so their rows are gathered here while the header
        // can only be written once afterwards.
        QString fpsRows, cpuRows;
        for (const char* workload : {"clear", "triangles"}) {
            std::vector<std::unique_ptr<Child>> children;
            for (std::size_t i = 0; i < n; ++i)
                children.push_back(
                    std::make_unique<Child>(QLatin1String(probes[i].key), QLatin1String(workload),
                                            0.0f, QStringLiteral("precise"), 0.15, int(i)));
            settle(children);
            std::vector<std::vector<double>> fps(n), cpu(n);
            std::vector<std::vector<double>> fpsRatio(std::size(pairs)), cpuRatio(std::size(pairs));
            progress(QStringLiteral("cost at 0 ms, %1, %2 rounds").arg(workload).arg(costRounds));
            for (int round = 0; round < costRounds; ++round) {
                for (std::size_t k = 0; k < n; ++k) {
                    const std::size_t i = inTurn(round, k, n);
                    const Values v = children[i]->measure(costSeconds);
                    fps[i].push_back(num(v, "fps"));
                    // From seconds to the milliseconds of the table: 0.0012 becomes 1.20.
                    cpu[i].push_back(1000.0 * num(v, "cpuPerFrame"));
                }
                // After the whole round, so that back() is this round's value on both sides
                // whatever the order was.
                for (std::size_t k = 0; k < std::size(pairs); ++k) {
                    const Pair& p = pairs[k];
                    // A ratio within one round cancels a drift that slows both: 600 / 500 and, in
                    // a slower round, 300 / 250 both give 1.2.
                    fpsRatio[k].push_back(fps[p.thread].back() / fps[p.gui].back());
                    cpuRatio[k].push_back(cpu[p.thread].back() / cpu[p.gui].back());
                }
            }
            QTextStream f(&fpsRows), c(&cpuRows);
            f << "| " << workloadName(workload) << " |";
            c << "| " << workloadName(workload) << " |";
            for (std::size_t i = 0; i < n; ++i) {
                f << ' ' << fixed(median(fps[i]), 0) << " |";
                c << ' ' << fixed(median(cpu[i]), 2) << " |";
            }
            for (std::size_t k = 0; k < std::size(pairs); ++k) {
                f << ' ' << spread(fpsRatio[k]) << " |";
                c << ' ' << spread(cpuRatio[k]) << " |";
            }
            f << '\n';
            c << '\n';
        }
        QTextStream out(&text);
        // Labels and rule grow together, one column for each probe and then one for each pair, in
        // the order in which the rows above were filled.
        QString labels, rule = QStringLiteral("|---|");
        for (const Probe& p : probes) {
            labels += QStringLiteral(" %1 |").arg(QLatin1String(p.label));
            rule += QStringLiteral("---:|");
        }
        for (const Pair& p : pairs) {
            labels += QStringLiteral(" %1: thread / GUI thread |").arg(QLatin1String(p.kind));
            rule += QStringLiteral("---:|");
        }
        out << "### Render thread: frame loop at 0 ms, 800x600 (fps, median of " << costRounds
            << " interleaved rounds of " << costSeconds
            << " s; ratios as median (interquartile range) of the rounds' ratios)\n\n"
               "| workload |"
            << labels << '\n'
            << rule << '\n'
            << fpsRows
            << "\nCPU time per frame of the whole process (ms, GL driver threads and the render "
               "thread included), same rounds:\n\n| workload |"
            << labels << '\n'
            << rule << '\n'
            << cpuRows << '\n';
    }

    void grid() {
        struct Case {
            const char* key;
            const char* pacing;
            const char* label;
        };
        const Case cases[] = {
            {"grid-native-thread", "exact", probes[0].label},
            {"grid-native", "exact", probes[1].label},
            {"grid-widget-thread", "exact", probes[2].label},
            {"grid-widget", "exact", probes[3].label},
            {"grid-repaint", "precise", "QOpenGLWidgets, repaint()"},
            {"grid-native-thread", "precise", probes[0].label},
            {"grid-native", "precise", probes[1].label},
            {"grid-widget-thread", "precise", probes[2].label},
            {"grid-widget", "precise", probes[3].label},
        };
        // The thread's window against the same window without it, as rows of cases.
        struct Extra {
            const char* what;
            // Positions in `cases`, so rows may not be moved there without changing these. Row 4,
            // the repaint() grid, has no threaded partner and appears in none.
            std::size_t thread, gui;
        };
        const Extra extras[] = {{"native kind, exact pacing", 0, 1},
                                {"native kind, timer", 5, 6},
                                {"widget kind, exact pacing", 2, 3},
                                {"widget kind, timer", 7, 8}};
        const std::size_t n = std::size(cases);
        // The headings and the progress line spell out 16, so they have to change with it.
        const int count = 16;
        std::vector<std::unique_ptr<Child>> children;
        for (std::size_t i = 0; i < n; ++i)
            children.push_back(std::make_unique<Child>(
                QLatin1String(cases[i].key), QStringLiteral("clear"), period,
                QLatin1String(cases[i].pacing), 0.5, int(i), count));
        settle(children);
        std::vector<std::vector<double>> shortest(n), longest(n), gap(n), threads(n);
        std::vector<std::vector<double>> extra(std::size(extras));
        progress(QStringLiteral("16 views at 1/60 s, %1 rounds").arg(rounds));
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t i = inTurn(round, k, n);
                const Values v = children[i]->measure(seconds);
                shortest[i].push_back(num(v, "meanIntervalMin"));
                longest[i].push_back(num(v, "meanIntervalMax"));
                gap[i].push_back(num(v, "gap"));
                threads[i].push_back(num(v, "threads"));
            }
            // Differences within a round, like the ratios of cost(); here the number of additional
            // threads is wanted, not a factor.
            for (std::size_t k = 0; k < std::size(extras); ++k)
                extra[k].push_back(threads[extras[k].thread].back() -
                                   threads[extras[k].gui].back());
        }
        const double target = 1000.0 * double(period);
        QTextStream out(&text);
        out << "### Render thread: 16 views in one window at 1/60 s (clear only, one window "
               "of 800x600, a 10 ms heartbeat timer beside; each view's mean interval from its "
               "first frame to its last; median of "
            << rounds << " interleaved rounds of " << seconds
            << " s)\n\nThreads: of the process, from /proc/self/task, at the end of the "
               "span.\n\n| pacing | surfaces | shortest mean ms | longest mean ms | vs 16.667 "
               "ms | heartbeat gap ms | threads |\n|---|---|---:|---:|---:|---:|---:|\n";
        for (std::size_t i = 0; i < n; ++i) {
            const double lo = median(shortest[i]);
            const double hi = median(longest[i]);
            const bool exact = QLatin1String(cases[i].pacing) == QLatin1String("exact");
            out << "| " << (exact ? QStringLiteral("exact") : QStringLiteral("timer 17 ms"))
                << " | " << cases[i].label << " | " << fixed(lo, 3) << " | " << fixed(hi, 3)
                << " | "
                << QString::asprintf("%+.2f%% to %+.2f%%", 100.0 * (lo - target) / target,
                                     100.0 * (hi - target) / target)
                << " | " << fixed(median(gap[i]), 1) << " | " << fixed(median(threads[i]), 0)
                << " |\n";
        }
        out << "\nThreads with the render thread over the same window without it, median "
               "(interquartile range) of the rounds' differences:";
        for (std::size_t k = 0; k < std::size(extras); ++k)
            out << (k ? ", " : " ") << spread(extra[k], 1) << ' ' << extras[k].what;
        out << ".\n\n";
    }

    QString text;
};

} // namespace

int main(int argc, char** argv) {
    // Decided before any application object exists, because the probes create their own
    // QApplication and a process can have only one at a time.
    if (argc > 1 && std::string(argv[1]) == "child") {
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return runChild(args, findAny);
    }
    // The suite shows no window itself, so the core application is enough.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Render thread benchmarks"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("suite"), QStringLiteral("Runs every table"));
    const QCommandLineOption roundsOption(
        QStringLiteral("rounds"), QStringLiteral("Rounds of the heartbeat, block and grid tables"),
        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption secondsOption(
        QStringLiteral("seconds"), QStringLiteral("Length of a heartbeat or grid measurement"),
        QStringLiteral("s"), QStringLiteral("3"));
    const QCommandLineOption costRoundsOption(QStringLiteral("cost-rounds"),
                                              QStringLiteral("Rounds of the frame loop"),
                                              QStringLiteral("n"), QStringLiteral("16"));
    parser.addOptions({roundsOption, secondsOption, costRoundsOption});
    parser.process(app);
    // Exactly the one word "suite" is accepted; anything else prints the help and exits with code
    // 2.
    if (parser.positionalArguments() != QStringList{QStringLiteral("suite")})
        parser.showHelp(2);
    Suite suite;
    // toInt() gives 0 for text that is no number, which becomes 1 here: the medians and the
    // minimum need at least one round.
    suite.rounds = std::max(1, parser.value(roundsOption).toInt());
    suite.seconds = parser.value(secondsOption).toDouble();
    suite.costRounds = std::max(1, parser.value(costRoundsOption).toInt());
    suite.run();
    return 0;
}
