/*
 * Serves the benchmark's surfaces inside a child process: each serve function opens a window,
 * reads commands from standard input, draws Scene frames at the wanted pace and prints the results
 * as tab-separated lines closed by "end". Single surfaces time their frames with FrameRecorder and
 * print through report(); grids share one GridRun, which counts and prints by itself. Under Qt a
 * socket notifier on the input starts a measurement and stays off until it is over, while the GLFW
 * loop simply blocks on the next command. The lists at the end tie the keys to the serve
 * functions.
 */
#include <GL/glew.h>

#include "Surfaces.h"

#include <ov/widget/OVWidget.h>

#include <GLFW/glfw3.h>

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QOpenGLWidget>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numeric>

namespace ovbench {

namespace {

using SteadyClock = std::chrono::steady_clock;

double seconds(SteadyClock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// User and system time of the whole process, so the work of a render thread or a driver thread
// counts too.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto tv = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return tv(usage.ru_utime) + tv(usage.ru_stime);
}

// When the last timeout of a toolkit timer was delivered; a frame's latency
// is the time from there to the start of its drawing.
SteadyClock::time_point lastTimeout;

// Times the frames of one run: a warm-up that is thrown away, then the
// measured span. Every surface calls frame() where its drawing starts.
class FrameRecorder {
public:
    // Keeps a reference to the options, so they have to outlive the recorder. done is called from
    // within frame(), on the thread that draws and before that last frame is drawn.
    FrameRecorder(const RunOptions& options, std::function<void()> done)
        : options(options), done(std::move(done)) {}

    // Begins a measurement of this many seconds at the next frame.
    void begin(double measureSeconds) {
        seconds_ = measureSeconds;
        result = RunResult();
        // Room for 4000 frames a second and some more, 21024 entries for 5 s, so that growing the
        // vectors does not disturb the frames being timed.
        result.intervalsMs.reserve(std::size_t(measureSeconds * 4000) + 1024);
        result.latencyMs.reserve(result.intervalsMs.capacity());
        // The phase goes last: as long as it is Done, frame() on another thread leaves the other
        // members alone.
        phase = Phase::Idle;
    }

    // The first frame after begin() only starts the warm-up's clock. The frame that ends the
    // warm-up is the zero point of the span and is not counted, so every counted frame has exactly
    // one interval: frames 10 ms apart over 1 s give about 100 of both.
    void frame() {
        const auto now = SteadyClock::now();
        switch (phase) {
        case Phase::Idle:
            phase = Phase::Warmup;
            start = now;
            return;
        case Phase::Warmup:
            if (seconds(now - start) >= options.warmupSeconds) {
                phase = Phase::Measure;
                // The CPU time is taken at the same frame as the start, so that both differences
                // cover the same span.
                start = last = now;
                cpuStart = cpuSeconds();
            }
            return;
        case Phase::Measure:
            ++result.frames;
            result.intervalsMs.push_back(seconds(now - last) * 1000.0);
            // Exact pacing has no timer whose timeout a frame follows, and a
            // render thread's frames follow a timer of their own thread.
            if (!options.exact && !options.renderThread)
                result.latencyMs.push_back(seconds(now - lastTimeout) * 1000.0);
            last = now;
            // The first frame at or past the end closes the span. The real length is stored, since
            // it can exceed the requested one by up to a frame's interval.
            if (seconds(now - start) >= seconds_) {
                result.seconds = seconds(now - start);
                result.cpuSeconds = cpuSeconds() - cpuStart;
                // Set before the call: with a render thread, done() only queues work for the GUI
                // thread, which may begin the next measurement at once, and a later store here
                // would overwrite its Idle.
                phase = Phase::Done;
                done();
            }
            return;
        case Phase::Done:
            return;
        }
    }

    bool measuring() const { return phase == Phase::Measure; }
    bool finished() const { return phase == Phase::Done; }

    // Filled from several sides: frame() adds the timings, BenchApplication the deferred updates,
    // and the serving code the renderer and the refresh rate before it calls report().
    RunResult result;

private:
    enum class Phase { Idle, Warmup, Measure, Done };
    const RunOptions& options;
    std::function<void()> done;
    // Atomic for a render thread's frames, which may start while the GUI
    // thread begins the next measurement.
    std::atomic<Phase> phase{Phase::Done};
    double seconds_ = 0.0;
    SteadyClock::time_point start;
    SteadyClock::time_point last;
    double cpuStart = 0.0;
};

// Counts the update requests that reach a widget outside a timer's timeout:
// the toolkit posted them instead of painting at once.
class BenchApplication : public QApplication {
public:
    BenchApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    // The events Qt delivers pass through here, which allows timing a timeout before its slot
    // runs. The timestamp is taken before the delivery, because a repaint() in the slot reaches
    // frame() and reads it there.
    bool notify(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(receiver)) {
            // A counter and not a flag, since a slot may run an event loop in which another
            // timeout is delivered; the outer one still counts when the inner one returns.
            ++inTimeout;
            lastTimeout = SteadyClock::now();
            const bool handled = QApplication::notify(receiver, event);
            --inTimeout;
            return handled;
        }
        // QWindow objects get update requests too, so only those to widgets are counted, and only
        // within the measured span.
        if (event->type() == QEvent::UpdateRequest && receiver->isWidgetType() && inTimeout == 0 &&
            recorder && recorder->measuring())
            ++recorder->result.deferredUpdates;
        return QApplication::notify(receiver, event);
    }

    FrameRecorder* recorder = nullptr;

private:
    int inTimeout = 0;
};

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;

// QApplication keeps a reference to argc and the argv pointer for its whole life, so these have
// static storage.
int appArgc = 1;
char appName[] = "ov_bench";
char* appArgv[] = {appName, nullptr};

// Runs the commands of the suite in the toolkit's event loop: starts the
// surface's timer for a measurement and stops it when the recorder is done.
class QtSession {
public:
    // Watches descriptor 0 from the start, but a command is read only once the event loop runs,
    // when the surface is set up.
    QtSession(FrameRecorder& recorder, std::function<void()> start, std::function<void()> stop)
        : recorder(recorder), start(std::move(start)), stop(std::move(stop)),
          notifier(0, QSocketNotifier::Read) {
        QObject::connect(&notifier, &QSocketNotifier::activated, [this] { command(); });
    }

    // Ends the cycle that command() began. The timer is stopped first; the notifier may be enabled
    // before the report is printed, because it can fire only after control is back in the event
    // loop.
    void finished(const Scene& scene) {
        stop();
        notifier.setEnabled(true);
        recorder.result.renderer = QString::fromStdString(scene.renderer());
        if (QScreen* screen = QGuiApplication::primaryScreen())
            recorder.result.refreshRate = screen->refreshRate();
        report(recorder.result);
    }

private:
    void command() {
        // Negative means the end: a quit line or a closed pipe. The notifier has to go off then as
        // well, as a pipe at its end stays readable and would keep firing.
        const double seconds = nextCommand();
        if (seconds < 0) {
            notifier.setEnabled(false);
            // exit(), not quit(): quit() closes the windows.
            QCoreApplication::exit(0);
            return;
        }
        // The next command waits in the pipe until this measurement is done.
        notifier.setEnabled(false);
        // The recorder comes first, so that the first frame the timer causes finds it Idle and not
        // Done.
        recorder.begin(seconds);
        start();
    }

    FrameRecorder& recorder;
    std::function<void()> start;
    std::function<void()> stop;
    QSocketNotifier notifier;
};

// Joins an OVWidget to the recorder and the scene. The frame is recorded before anything is drawn,
// so intervals run from one start of drawing to the next.
class SceneListener : public ov::OVRenderListener {
public:
    SceneListener(Scene& scene, FrameRecorder& recorder) : scene(scene), recorder(recorder) {}
    void create(ov::OVRenderArea&) override { scene.create(); }
    void reshape(ov::OVRenderArea& area) override {
        scene.reshape(area.getFramebufferWidth(), area.getFramebufferHeight());
    }
    void render(ov::OVRenderArea& area) override {
        recorder.frame();
        scene.render(area.getDefaultFramebuffer());
    }
    void stop(ov::OVRenderArea&) override {}

private:
    Scene& scene;
    FrameRecorder& recorder;
};

void serveOVWidget(const RunOptions& options, const std::function<ov::OVWidget*()>& make) {
    BenchApplication app(appArgc, appArgv);
    Scene scene(options.workload);
    // The widget comes from a factory because no QWidget may be constructed before the
    // QApplication above exists.
    std::unique_ptr<ov::OVWidget> widget(make());
    // Declared before the recorder but filled after it: the recorder's callback needs the session
    // and the session needs the recorder. The callback cannot run before a command has arrived,
    // and commands are read through the session.
    std::unique_ptr<QtSession> session;
    FrameRecorder recorder(options, [&] {
        // The widget's operations belong to the GUI thread.
        if (options.renderThread)
            QMetaObject::invokeMethod(
                &app, [&] { session->finished(scene); }, Qt::QueuedConnection);
        else
            session->finished(scene);
    });
    session = std::make_unique<QtSession>(
        recorder, [&] { widget->renderPeriodically(options.intervalSeconds); },
        [&] { widget->stopRenderPeriodically(); });
    // Deferred updates are the GUI thread's paints, which a render thread has none of.
    if (options.renderThread)
        widget->setRenderThread(true);
    else
        app.recorder = &recorder;
    widget->resize(windowWidth, windowHeight);
    widget->move(options.x, options.y);
    widget->addRenderListener(*new SceneListener(scene, recorder));
    widget->setExactPacing(options.exact);
    widget->show();
    app.exec();
    // The recorder is destroyed before the application, and events delivered while the widget goes
    // away still pass through notify().
    app.recorder = nullptr;
    session.reset();
}

// What a host would write without the library.
class PeerWidget : public QOpenGLWidget {
public:
    PeerWidget(Scene& scene, FrameRecorder& recorder) : scene(scene), recorder(recorder) {}

protected:
    void initializeGL() override { scene.create(); }
    void resizeGL(int w, int h) override {
        // resizeGL() gets device-independent sizes, the scene wants pixels: a width of 800 at a
        // ratio of 1.5 becomes 1200.
        scene.reshape(static_cast<int>(std::lround(w * devicePixelRatioF())),
                      static_cast<int>(std::lround(h * devicePixelRatioF())));
    }
    void paintGL() override {
        recorder.frame();
        // QOpenGLWidget draws into a framebuffer object of its own, so 0 would be the wrong
        // target.
        scene.render(defaultFramebufferObject());
    }

private:
    Scene& scene;
    FrameRecorder& recorder;
};

void servePeer(const RunOptions& options) {
    BenchApplication app(appArgc, appArgv);
    Scene scene(options.workload);
    std::unique_ptr<QtSession> session;
    FrameRecorder recorder(options, [&] { session->finished(scene); });
    PeerWidget peer(scene, recorder);
    QTimer timer;
    timer.setTimerType(options.timerType);
    // repaint() paints within the timeout itself, whereas update() would post a request. qOverload
    // picks the variant without arguments.
    QObject::connect(&timer, &QTimer::timeout, &peer, qOverload<>(&QWidget::repaint));
    session = std::make_unique<QtSession>(
        recorder, [&] { timer.start(intervalMilliseconds(options.intervalSeconds)); },
        [&] { timer.stop(); });
    app.recorder = &recorder;
    peer.resize(windowWidth, windowHeight);
    peer.move(options.x, options.y);
    peer.show();
    app.exec();
    app.recorder = nullptr;
    session.reset();
}

void serveGlfw(const RunOptions& options) {
    if (!glfwInit()) {
        std::fprintf(stderr, "glfwInit failed\n");
        std::exit(2);
    }
    // Created hidden and shown only after the move, so that the window does not appear at another
    // place first.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(windowWidth, windowHeight, "ov_bench", nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "glfwCreateWindow failed\n");
        std::exit(2);
    }
    glfwSetWindowPos(window, options.x, options.y);
    glfwShowWindow(window);
    glfwMakeContextCurrent(window);
    // Swaps do not wait for the display, which leaves the pacing to the loop below.
    glfwSwapInterval(0);
    Scene scene(options.workload);
    scene.create();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    scene.reshape(width, height);
    // No callback is needed, as the loop asks finished() after each frame.
    FrameRecorder recorder(options, [] {});
    // Paced like a hand-written loop: sleep in the event wait until the next
    // deadline, at the interval renderPeriodically() would use.
    const double interval = options.intervalSeconds > 0.0f
                                ? intervalMilliseconds(options.intervalSeconds) / 1000.0
                                : 0.0;
    // Set once for all commands. After a long wait for a command it lies far in the past, and the
    // check for late frames below moves it to the present in the first pass.
    double deadline = glfwGetTime();
    for (double seconds; (seconds = nextCommand()) >= 0;) {
        recorder.begin(seconds);
        while (!recorder.finished() && !glfwWindowShouldClose(window)) {
            if (interval > 0.0) {
                deadline += interval;
                // An event ends the wait early, so it is repeated until the deadline has really
                // passed.
                for (double now; (now = glfwGetTime()) < deadline;)
                    glfwWaitEventsTimeout(deadline - now);
                // A late frame does not make the next ones come in a burst.
                if (glfwGetTime() - deadline > interval)
                    deadline = glfwGetTime();
            }
            recorder.frame();
            scene.render(0);
            glfwSwapBuffers(window);
            // With an interval of 0 there is no wait above, and this is the only place where
            // events are handled.
            glfwPollEvents();
        }
        recorder.result.renderer = QString::fromStdString(scene.renderer());
        recorder.result.latencyMs.clear(); // no timer
        report(recorder.result);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
}

// One measurement of a grid: frames of every surface and the heartbeat's
// gaps, from the end of a warm-up to the end of the span, which the first
// frame or beat past it notices (either may be starved). Frames may come from
// a render thread, beats from the GUI thread.
class GridRun {
public:
    // One slot a surface in each vector; the index given to frame() selects it and has to be below
    // count.
    explicit GridRun(std::size_t count) : frames(count, 0), first(count), last(count) {}

    void begin(double measureSeconds, double warmupSeconds) {
        const std::lock_guard<std::mutex> lock(mutex);
        std::fill(frames.begin(), frames.end(), 0L);
        seconds_ = measureSeconds;
        // The warm-up runs by the clock from here on, not from the first frame as in
        // FrameRecorder, so a surface that never draws cannot hold up the span.
        warmupEnd = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                             std::chrono::duration<double>(warmupSeconds));
        phase = Phase::Warmup;
    }

    void frame(std::size_t i) {
        std::unique_lock<std::mutex> lock(mutex);
        if (poll()) {
            last[i] = SteadyClock::now();
            // The old count is tested: 0 marks the surface's first frame in the span.
            if (frames[i]++ == 0)
                first[i] = last[i];
        }
        finishUnlocked(lock);
    }

    void setRenderer(const std::string& text) {
        // poll() reads the text under the same mutex. Each call replaces the text of the call
        // before.
        const std::lock_guard<std::mutex> lock(mutex);
        renderer = text;
    }

    void beat() {
        std::unique_lock<std::mutex> lock(mutex);
        if (poll()) {
            const auto now = SteadyClock::now();
            // Beats are due every 10 ms; if the GUI thread is busy for 50 ms, the next beat finds
            // a gap of about 50 ms.
            longestGap = std::max(longestGap, seconds(now - lastBeat));
            lastBeat = now;
        }
        finishUnlocked(lock);
    }

    std::function<void()> finished;

private:
    enum class Phase { Idle, Warmup, Measure };

    // Whether this event falls in the measured span.
    bool poll() {
        // Called with the mutex held. The event that ends the warm-up opens the span and is
        // counted in it; the one that ends the span prints the results and is not.
        const auto now = SteadyClock::now();
        if (phase == Phase::Warmup && now >= warmupEnd) {
            phase = Phase::Measure;
            start = lastBeat = now;
            longestGap = 0.0;
            std::fill(frames.begin(), frames.end(), 0L);
        }
        if (phase != Phase::Measure)
            return false;
        if (seconds(now - start) < seconds_)
            return true;
        phase = Phase::Idle;
        const double span = seconds(now - start);
        // The gap still open at the end counts too, otherwise a heartbeat starved until then would
        // go unnoticed.
        longestGap = std::max(longestGap, seconds(now - lastBeat));
        long total = 0;
        for (long f : frames)
            total += f;
        // The rate of all surfaces together: four surfaces with 60 frames each in 1 s give 240 fps
        // and a meanFrames of 60.
        std::printf("fps\t%.3f\n", double(total) / span);
        std::printf("fewest\t%ld\n", *std::min_element(frames.begin(), frames.end()));
        std::printf("most\t%ld\n", *std::max_element(frames.begin(), frames.end()));
        std::printf("meanFrames\t%.3f\n", double(total) / double(frames.size()));
        // Each surface's mean interval, from its first frame to its last.
        double shortest = 1e300, longest = 0.0;
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i] > 1) {
                // n frames enclose n - 1 intervals: 61 frames from first to last in 1 s give 16.67
                // ms. A surface with fewer than two frames has no interval and is left out.
                const double mean = seconds(last[i] - first[i]) * 1000.0 / double(frames[i] - 1);
                shortest = std::min(shortest, mean);
                longest = std::max(longest, mean);
            }
        std::printf("meanIntervalMin\t%.4f\nmeanIntervalMax\t%.4f\n", shortest, longest);
        std::printf("gap\t%.3f\n", longestGap * 1000.0);
        // Counted before finished is called, while the surfaces still run.
        std::printf("threads\t%d\n", threadCount());
        std::printf("seconds\t%.3f\n", span);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            std::printf("refresh\t%.2f\n", screen->refreshRate());
        std::printf("renderer\t%s\nqt\t%s\nend\n", renderer.c_str(), qVersion());
        // Output to a pipe is buffered. Without the flush the parent would wait for "end" while
        // this process waits for the next command.
        std::fflush(stdout);
        // Only noted here, because the lock is still held; finishUnlocked() acts on it.
        ended = true;
        return false;
    }

    // Calls finished once a span has ended: without the lock, since stopping a
    // threaded widget waits for its frame, which may be waiting for the lock;
    // and on the GUI thread, where the widgets' operations belong.
    void finishUnlocked(std::unique_lock<std::mutex>& lock) {
        if (!ended)
            return;
        // Cleared under the lock, so that one span leads to one call even if another thread's
        // event follows at once.
        ended = false;
        lock.unlock();
        if (QThread::currentThread() == qApp->thread())
            finished();
        else
            QMetaObject::invokeMethod(qApp, finished, Qt::QueuedConnection);
    }

    std::mutex mutex;
    bool ended = false;
    std::string renderer; // of the first surface's context
    std::vector<long> frames;
    std::vector<SteadyClock::time_point> first, last;
    Phase phase = Phase::Idle;
    double seconds_ = 0.0;
    double longestGap = 0.0;
    SteadyClock::time_point warmupEnd, start, lastBeat;
};

class GridListener : public ov::OVRenderListener {
public:
    GridListener(GridRun& run, std::size_t index) : run(run), index(index) {}
    void create(ov::OVRenderArea&) override {
        scene.create();
        run.setRenderer(scene.renderer());
    }
    void reshape(ov::OVRenderArea& area) override {
        scene.reshape(area.getFramebufferWidth(), area.getFramebufferHeight());
    }
    void render(ov::OVRenderArea& area) override {
        run.frame(index);
        scene.render(area.getDefaultFramebuffer());
    }
    void stop(ov::OVRenderArea&) override {}

private:
    // Each view has a scene of its own, since the GL names and the size belong to its context.
    // Grids only clear, whatever options.workload says.
    Scene scene{Workload::Clear};
    GridRun& run;
    std::size_t index;
};

class GridPeer : public QOpenGLWidget {
public:
    GridPeer(GridRun& run, std::size_t index) : run(run), index(index) {}

protected:
    void initializeGL() override {
        scene.create();
        run.setRenderer(scene.renderer());
    }
    void resizeGL(int w, int h) override {
        scene.reshape(static_cast<int>(std::lround(w * devicePixelRatioF())),
                      static_cast<int>(std::lround(h * devicePixelRatioF())));
    }
    void paintGL() override {
        run.frame(index);
        scene.render(defaultFramebufferObject());
    }

private:
    Scene scene{Workload::Clear};
    GridRun& run;
    std::size_t index;
};

// The first two are OVWidgets on their two kinds of surface; the others are GridPeers that differ
// in the slot their timer calls: repaint() paints at once, update() posts a request that Qt may
// merge with others.
enum class GridKind { Widget, Native, Repaint, Update };

// options.renderThread puts the views of either kind on the render thread.

void serveGrid(const RunOptions& options, GridKind kind) {
    BenchApplication app(appArgc, appArgv);
    // At least one surface: none would give zero columns to divide by and an empty range for the
    // fewest and most frames.
    const auto count = std::size_t(std::max(1, options.count));
    GridRun run(count);
    // Declared after the run, which the cells refer to, and so destroyed before it. The window
    // owns the layout and the cells added to it; the vector of widgets only points to them.
    QWidget window;
    auto* layout = new QGridLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The smallest square that holds them all: 5 surfaces get 3 columns, and the one with index 4
    // sits in row 1, column 1.
    const int columns = int(std::ceil(std::sqrt(double(count))));
    std::vector<ov::OVWidget*> widgets;
    std::vector<std::unique_ptr<QTimer>> timers;
    for (std::size_t i = 0; i < count; ++i) {
        QWidget* cell;
        if (kind == GridKind::Widget || kind == GridKind::Native) {
            auto* widget = new ov::OVWidget(kind == GridKind::Widget
                                                ? ov::OVWidget::SurfaceKind::Widget
                                                : ov::OVWidget::SurfaceKind::NativeWindow);
            widget->addRenderListener(*new GridListener(run, i));
            widget->setExactPacing(options.exact);
            if (options.renderThread)
                widget->setRenderThread(true);
            widgets.push_back(widget);
            cell = widget;
        } else {
            auto* peer = new GridPeer(run, i);
            // Each peer has a timer of its own, as each OVWidget is started by a call of its own.
            timers.push_back(std::make_unique<QTimer>());
            timers.back()->setTimerType(Qt::PreciseTimer);
            if (kind == GridKind::Repaint)
                QObject::connect(timers.back().get(), &QTimer::timeout, peer,
                                 qOverload<>(&QWidget::repaint));
            else
                QObject::connect(timers.back().get(), &QTimer::timeout, peer,
                                 qOverload<>(&QWidget::update));
            cell = peer;
        }
        // All counts share the one window of 800x600.
        cell->setMinimumSize(1, 1);
        layout->addWidget(cell, int(i) / columns, int(i) % columns);
    }
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { run.beat(); });
    QSocketNotifier notifier(0, QSocketNotifier::Read);
    // Called by GridRun on the GUI thread after the results are printed. All pacing stops before
    // the notifier lets the next command in.
    run.finished = [&] {
        heartbeat.stop();
        for (ov::OVWidget* widget : widgets)
            widget->stopRenderPeriodically();
        for (const auto& timer : timers)
            timer->stop();
        notifier.setEnabled(true);
    };
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        const double seconds = nextCommand();
        notifier.setEnabled(false);
        if (seconds < 0) {
            QCoreApplication::exit(0);
            return;
        }
        // begin() resets the counts and sets the warm-up's end before any timer can deliver a beat
        // or a frame.
        run.begin(seconds, options.warmupSeconds);
        heartbeat.start(10);
        for (ov::OVWidget* widget : widgets)
            widget->renderPeriodically(options.intervalSeconds);
        for (const auto& timer : timers)
            timer->start(intervalMilliseconds(options.intervalSeconds));
    });
    window.resize(windowWidth, windowHeight);
    window.move(options.x, options.y);
    window.show();
    app.exec();
}

// The surface's own serve with options.renderThread set.
std::function<void(const RunOptions&)> threaded(std::function<void(const RunOptions&)> serve) {
    return [serve = std::move(serve)](const RunOptions& o) {
        // The options come in const, so a copy is changed. It lives until serve() returns, as the
        // recorder inside refers to it.
        RunOptions options = o;
        options.renderThread = true;
        serve(options);
    };
}

} // namespace

// Blocks until a line is complete. "run 2.5" gives 2.5; any other line, the end of the input or a
// failed read gives -1, which callers take as the order to leave.
double nextCommand() {
    // Byte by byte, so that nothing is buffered past the line that the event
    // loop's notifier announced.
    char line[128];
    std::size_t length = 0;
    // One byte stays free for the terminator, so a line is cut after 127 characters.
    for (char c; length + 1 < sizeof line;) {
        if (read(0, &c, 1) != 1)
            return -1.0;
        if (c == '\n')
            break;
        line[length++] = c;
    }
    line[length] = '\0';
    double seconds = 0.0;
    return std::sscanf(line, "run %lf", &seconds) == 1 ? seconds : -1.0;
}

// Prints one key and value a line in the form Child::measure() parses. Divisors are kept above
// zero, so a run without frames prints zeros and not NaN.
void report(const RunResult& r) {
    const auto& iv = r.intervalsMs;
    const double n = double(std::max<std::size_t>(1, iv.size()));
    const double mean = std::accumulate(iv.begin(), iv.end(), 0.0) / n;
    double squares = 0.0;
    for (double x : iv)
        squares += (x - mean) * (x - mean);
    std::vector<double> sorted = iv;
    std::sort(sorted.begin(), sorted.end());
    // The nearest rank: for 150 intervals ceil(148.5) is 149, which is index 148.
    const double p99 =
        sorted.empty() ? 0.0
                       : sorted[std::min(sorted.size() - 1, std::size_t(std::ceil(0.99 * n)) - 1)];
    const double frames = double(std::max(1L, r.frames));
    std::printf("fps\t%.3f\n", double(r.frames) / std::max(r.seconds, 1e-9));
    std::printf("frames\t%ld\n", r.frames);
    std::printf("mean\t%.4f\n", mean);
    std::printf("p99\t%.4f\n", p99);
    std::printf("max\t%.4f\n", sorted.empty() ? 0.0 : sorted.back());
    // For an even count this is the upper of the two middle values, not their average as in
    // median(): {1, 2, 3, 4} gives 3.
    std::printf("median\t%.4f\n", sorted.empty() ? 0.0 : sorted[sorted.size() / 2]);
    std::printf("sd\t%.4f\n", std::sqrt(squares / n));
    std::printf("cpuPerFrame\t%.6f\n", r.cpuSeconds / frames);
    std::printf("deferred\t%.4f\n", double(r.deferredUpdates) / frames);
    // Without timer latencies the two keys are left out, so a reader has to expect them to be
    // absent.
    if (!r.latencyMs.empty()) {
        std::vector<double> latency = r.latencyMs;
        std::sort(latency.begin(), latency.end());
        std::printf("latency\t%.4f\n",
                    std::accumulate(latency.begin(), latency.end(), 0.0) / double(latency.size()));
        std::printf("latencyP99\t%.4f\n",
                    latency[std::min(latency.size() - 1,
                                     std::size_t(std::ceil(0.99 * double(latency.size()))) - 1)]);
    }
    std::printf("refresh\t%.2f\n", r.refreshRate);
    std::printf("renderer\t%s\n", qPrintable(r.renderer));
    std::printf("qt\t%s\n", qVersion());
    // In the order of the frames, not sorted, which is why the sorting above works on a copy.
    std::printf("intervals\t");
    for (double x : iv)
        std::printf("%.4f ", x);
    std::printf("\nend\n");
    std::fflush(stdout);
}

// Linux lists each thread of the process as a directory there.
int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

int intervalMilliseconds(float seconds) {
    // Rounds up to whole milliseconds, after narrowing to float to drop the noise of the
    // conversion: 0.016f times 1000 is 16.00000076 as a double, which would become 17, but 16 as a
    // float. 1/60 s gives 17.
    return static_cast<int>(std::ceil(static_cast<double>(static_cast<float>(seconds * 1000.0))));
}

const std::vector<Surface>& surfaces() {
    // One line a surface; a round runs them in this order.
    // clang-format off
    static const std::vector<Surface> list = {
        {"widget", "OVWidget", true, [](const RunOptions& o) { serveOVWidget(o, [] { return new ov::OVWidget; }); }},
        {"peer", "QOpenGLWidget peer", true, servePeer},
        {"native", "OVWidget(NativeWindow)", true, [](const RunOptions& o) { serveOVWidget(o, [] { return new ov::OVWidget(ov::OVWidget::SurfaceKind::NativeWindow); }); }},
        {"glfw", "GLFW loop", true, serveGlfw},
    };
    // clang-format on
    return list;
}

const std::vector<Surface>& gridSurfaces() {
    // clang-format off
    static const std::vector<Surface> list = {
        {"grid-widget", "OVWidget", true, [](const RunOptions& o) { serveGrid(o, GridKind::Widget); }},
        {"grid-native", "OVWidget(NativeWindow)", true, [](const RunOptions& o) { serveGrid(o, GridKind::Native); }},
        {"grid-repaint", "QOpenGLWidgets, repaint()", true, [](const RunOptions& o) { serveGrid(o, GridKind::Repaint); }},
        {"grid-update", "QOpenGLWidgets, update()", true, [](const RunOptions& o) { serveGrid(o, GridKind::Update); }},
    };
    // clang-format on
    return list;
}

const std::vector<Surface>& threadSurfaces() {
    // Neither factory captures anything, so the copies stored in the static list stay valid after
    // this call.
    const auto native = [] { return new ov::OVWidget(ov::OVWidget::SurfaceKind::NativeWindow); };
    const auto widget = [] { return new ov::OVWidget(ov::OVWidget::SurfaceKind::Widget); };
    // clang-format off
    static const std::vector<Surface> list = {
        {"native-thread", "OVWidget(NativeWindow), render thread", true, threaded([native](const RunOptions& o) { serveOVWidget(o, native); })},
        {"widget-thread", "OVWidget, render thread", true, threaded([widget](const RunOptions& o) { serveOVWidget(o, widget); })},
        {"grid-native-thread", "OVWidget(NativeWindow), render thread", true, threaded([](const RunOptions& o) { serveGrid(o, GridKind::Native); })},
        {"grid-widget-thread", "OVWidget, render thread", true, threaded([](const RunOptions& o) { serveGrid(o, GridKind::Widget); })},
    };
    // clang-format on
    return list;
}

// Compares the keys of all three lists in turn. The lists are static, so the pointer stays valid
// until the process ends; an unknown key gives null, which runChild() reports.
const Surface* findSurface(const QString& key) {
    for (const auto* list : {&surfaces(), &gridSurfaces(), &threadSurfaces()})
        for (const Surface& surface : *list)
            if (key == QLatin1String(surface.key))
                return &surface;
    return nullptr;
}

} // namespace ovbench
