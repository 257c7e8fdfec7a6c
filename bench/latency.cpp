// Input latency: real X key presses and pointer motions, sent through the
// XTest extension at phases spread over the frame cycle, timed from the send
// to the start of the first frame whose callbacks see them.
//
//   ov_bench_latency suite [--rounds N] [--events N]   prints the table
//   ov_bench_latency child <surface> <seconds> <exact> <x> <y>   one surface
//
// Each case runs in a child process of its own, which stays up and measures on
// command, so that the rounds interleave the cases as the other tables do.
// A child's sender thread has an X connection of its own: it sends one event,
// waits until the server has processed it (XSync), and sends the next once a
// frame has seen it, after a random pause of up to a frame cycle.

#include <GL/glew.h>

#include "Scene.h"

#include <ov/render/OVRenderListener.h>
#include <ov/widget/OVWidget.h>

#include <GLFW/glfw3.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QOpenGLWidget>
#include <QProcess>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

// After the toolkit's headers, whose names its macros would replace.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using ovbench::Scene;
using ovbench::Workload;

// Measures how long injected X input takes to reach a frame. A suite process starts one child per
// case, writes run commands to its stdin and collects a tab-separated report from its stdout. In a
// child, a Sender thread announces an event in the shared Probe, injects it and waits, while the
// frames on the main thread compare their input state with the announcement, record the time and
// clear it. That hand-over through Probe::expecting makes the sender announce one event at a time.
// A run's figures are reported once the sender has been joined.
constexpr int windowWidth = 400;
constexpr int windowHeight = 300;
// Pointer targets, in window pixels: motions go back and forth between them.
constexpr int pointerA = 100;
// Must differ from pointerA: frames recognize a motion by position alone, so equal targets would
// count as seen before the event came.
constexpr int pointerB = 140;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the frames expect of the event in flight.
enum Expect : int { Nothing = 0, KeyDown, KeyUp, AtA, AtB };

// Shared by the sender thread and the frames of the main thread.
class Probe {
public:
    // At the start of every frame, with the input state that its callbacks see.
    void frame(bool keyDown, int mouseX) {
        const std::int64_t now = nowNs();
        ++frames;
        // Pairs with the release store in send(): a frame that sees the expectation also sees the
        // sequence number and send time stored before it.
        const int expect = expecting.load(std::memory_order_acquire);
        if (expect == Nothing)
            return;
        const long event = sequence.load();
        // A new number drops the miss left by an event the sender gave up on; otherwise the next
        // event would be counted late in its place.
        if (event != lastEvent) {
            lastEvent = event;
            missed = false;
        }
        // Compares states, not events, so the sender must switch each state back and forth: an
        // expectation has to be false until its event arrives.
        const bool seen = (expect == KeyDown && keyDown) || (expect == KeyUp && !keyDown) ||
                          (expect == AtA && mouseX == pointerA) ||
                          (expect == AtB && mouseX == pointerB);
        if (seen) {
            latencies.push_back(double(now - sent.load()) / 1e6);
            if (missed)
                ++late;
            missed = false;
            expecting.store(Nothing, std::memory_order_release);
            return;
        }
        const std::int64_t at = arrived.load();
        // While arrived is 0 the server may not have handled the event yet, so a frame without it
        // is no miss. The miss is only noted here and counted once a frame sees the event, so an
        // event that stays unseen adds nothing to late.
        if (at != 0 && now > at)
            missed = true;
    }

    // The frames' cycle so far, for the sender's phases.
    double cycleMs() const {
        // The mean over the run: 50 frames in 850 ms give 17 ms. Until a second frame has started,
        // 16 ms is assumed.
        const std::int64_t n = frames.load();
        return n > 1 ? double(nowNs() - firstFrame) / 1e6 / double(n) : 16.0;
    }

    // Holds an Expect value. The sender sets it, and it returns to Nothing either by the frame
    // that sees the event or by the sender when it gives up.
    std::atomic<int> expecting{Nothing};
    std::atomic<std::int64_t> sent{0};
    std::atomic<std::int64_t> arrived{0}; // XSync returned: queued for the client
    std::atomic<long> frames{0};
    std::atomic<long> sequence{0}; // of the event in flight
    // Not atomic: it is written before the sender thread starts, and that thread then only reads
    // it.
    std::int64_t firstFrame = 0;
    std::vector<double> latencies; // main thread
    long late = 0;                 // events a frame that started after their arrival missed
    bool missed = false;
    long lastEvent = 0;
};

// Sends the events of one run from a thread of its own, then calls done.
class Sender {
public:
    // The origin is the window's top left corner on the screen, because XTest motions take screen
    // coordinates.
    Sender(Probe& probe, int originX, int originY)
        : probe(probe), originX(originX), originY(originY) {}

    // done runs on the sender thread, so it must only signal the main thread; a join() inside it
    // would wait for itself.
    void run(int events, const std::function<void()>& done) {
        worker = std::thread([this, events, done] {
            send(events);
            done();
        });
    }

    // Must be called before the Sender is destroyed or replaced, as a std::thread destroyed while
    // joinable ends the program. It also makes lost readable from the calling thread.
    void join() {
        if (worker.joinable())
            worker.join();
    }

    long lost = 0;

private:
    void send(int events) {
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            std::fprintf(stderr, "sender: no X display\n");
            std::exit(2);
        }
        const KeyCode key = XKeysymToKeycode(display, XK_x);
        const int screen = DefaultScreen(display);
        std::mt19937 random(12345);
        std::uniform_real_distribution<double> phase(0.0, 1.0);
        auto sleepMs = [](double ms) {
            std::this_thread::sleep_for(std::chrono::microseconds(std::int64_t(ms * 1000.0)));
        };
        // A click gives the window the keyboard; the pointer starts at A.
        XTestFakeMotionEvent(display, screen, originX + windowWidth / 2, originY + windowHeight / 2,
                             CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XTestFakeMotionEvent(display, screen, originX + pointerA, originY + windowHeight / 2,
                             CurrentTime);
        XSync(display, False);
        sleepMs(300);
        bool down = false;
        bool atA = true;
        for (int i = 0; i < events; ++i) {
            // With a cycle of 16 ms the pause is 2 to 18 ms, so a send is not tied to the phase of
            // the frame that saw the event before.
            sleepMs(2.0 + phase(random) * probe.cycleMs());
            const bool pointer = i % 2 == 1;
            const int expect = pointer ? (atA ? AtB : AtA) : (down ? KeyUp : KeyDown);
            // The old arrival is cleared before the new event is announced, else a frame could
            // take it for this event's and note a miss. The announcement comes last but before the
            // injection, so that a frame cannot see the input without expecting it.
            probe.arrived.store(0);
            ++probe.sequence;
            probe.sent.store(nowNs());
            probe.expecting.store(expect, std::memory_order_release);
            if (pointer) {
                atA = !atA;
                XTestFakeMotionEvent(display, screen, originX + (atA ? pointerA : pointerB),
                                     originY + windowHeight / 2, CurrentTime);
            } else {
                down = !down;
                XTestFakeKeyEvent(display, key, down ? True : False, CurrentTime);
            }
            XSync(display, False);
            probe.arrived.store(nowNs());
            // Seen by a frame, or given up on.
            const std::int64_t giveUp = nowNs() + 500'000'000;
            while (probe.expecting.load(std::memory_order_acquire) != Nothing && nowNs() < giveUp)
                sleepMs(0.05);
            // The exchange settles a close finish: if a frame cleared the value after the wait
            // timed out, it returns Nothing and the event is not counted as lost.
            if (probe.expecting.exchange(Nothing) != Nothing)
                ++lost;
        }
        // The next run begins by expecting a key press, which a key still held would satisfy at
        // once. A run of two events, for example, leaves the key down after the press at i = 0.
        if (down)
            XTestFakeKeyEvent(display, key, False, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }

    Probe& probe;
    int originX;
    int originY;
    std::thread worker;
};

void report(const Probe& probe, long lost) {
    std::string line = "latency\t";
    for (double ms : probe.latencies)
        line += std::to_string(ms) + ' ';
    // events counts those that were seen, and the end line tells the suite that the measurement is
    // complete. Without the flush below, the text could stay in the buffer of a piped stdout and
    // the suite would keep waiting.
    std::printf("%s\nlate\t%ld\nevents\t%zu\nlost\t%ld\nend\n", line.c_str(), probe.late,
                probe.latencies.size(), lost);
    std::fflush(stdout);
}

// "run <events>" or "quit", one line from the suite.
int nextCommand() {
    std::string command;
    if (!std::getline(std::cin, command) || command.rfind("run ", 0) != 0)
        return -1;
    return std::stoi(command.substr(4));
}

class ProbeListener : public ov::OVRenderListener {
public:
    ProbeListener(Scene& scene, Probe& probe) : scene(scene), probe(probe) {}
    void create(ov::OVRenderArea&) override { scene.create(); }
    void reshape(ov::OVRenderArea& area) override {
        scene.reshape(area.getFramebufferWidth(), area.getFramebufferHeight());
    }
    void render(ov::OVRenderArea& area) override {
        // Comes before the scene is drawn, so that drawing is not part of this frame's latency.
        probe.frame(area.hasKey(Qt::Key_X), area.getMouseX());
        scene.render(area.getDefaultFramebuffer());
    }
    void stop(ov::OVRenderArea&) override {}

private:
    Scene& scene;
    Probe& probe;
};

// What a host would write without the library: a timer calling update().
class PeerWidget : public QOpenGLWidget {
public:
    PeerWidget(Scene& scene, Probe& probe) : scene(scene), probe(probe) {
        // Without tracking, Qt delivers moves only while a button is held; the focus policy below
        // lets the sender's click give the widget the keyboard.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void initializeGL() override { scene.create(); }
    void resizeGL(int w, int h) override { scene.reshape(w, h); }
    void paintGL() override {
        probe.frame(keyDown, mouseX);
        scene.render(defaultFramebufferObject());
    }
    void keyPressEvent(QKeyEvent* event) override {
        // A held key repeats as releases and presses; taking those in would make keyDown flicker.
        if (event->key() == Qt::Key_X && !event->isAutoRepeat())
            keyDown = true;
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_X && !event->isAutoRepeat())
            keyDown = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override { mouseX = event->pos().x(); }

private:
    Scene& scene;
    Probe& probe;
    bool keyDown = false;
    int mouseX = -1;
};

// QApplication keeps referring to these, so they must outlive it; the child's own arguments do not
// reach it.
int appArgc = 1;
char appName[] = "ov_bench_latency";
char* appArgv[] = {appName, nullptr};

// Runs the suite's commands in the toolkit's event loop.
int serveQt(const QString& kind, float seconds, bool exact, int x, int y) {
    QApplication app(appArgc, appArgv);
    Scene scene(Workload::Clear);
    Probe probe;
    // Declared after the scene and the probe, so that it is destroyed while both still exist.
    std::unique_ptr<QWidget> window;
    std::function<void()> start;
    std::function<void()> stop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    if (kind == QLatin1String("peer")) {
        auto* peer = new PeerWidget(scene, probe);
        window.reset(peer);
        QObject::connect(&timer, &QTimer::timeout, peer, qOverload<>(&QWidget::update));
        // Rounds up to whole milliseconds: 1/60 s becomes 17 and 0 stays 0. The small subtraction
        // absorbs float error: 0.003f is slightly above 3 ms and would otherwise become 4.
        const int ms = int(std::ceil(double(seconds) * 1000.0 - 1e-6));
        start = [&timer, ms] { timer.start(ms); };
        stop = [&timer] { timer.stop(); };
    } else {
        auto* widget = new ov::OVWidget(kind == QLatin1String("native")
                                            ? ov::OVWidget::SurfaceKind::NativeWindow
                                            : ov::OVWidget::SurfaceKind::Widget);
        window.reset(widget);
        widget->addRenderListener(*new ProbeListener(scene, probe));
        widget->setExactPacing(exact);
        start = [widget, seconds] { widget->renderPeriodically(seconds); };
        stop = [widget] { widget->stopRenderPeriodically(); };
    }
    window->resize(windowWidth, windowHeight);
    window->move(x, y);
    window->show();
    window->activateWindow();

    std::unique_ptr<Sender> sender;
    // Relies on the suite sending one command at a time: a second line already read into the input
    // buffer would not wake the notifier again.
    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        const int events = nextCommand();
        // Off during a run, so that no second sender can replace one that is still working; the
        // end of the run turns it on again.
        commands.setEnabled(false);
        if (events < 0) {
            QCoreApplication::exit(0);
            return;
        }
        probe.latencies.clear();
        probe.late = 0;
        probe.frames = 0;
        probe.firstFrame = nowNs();
        window->raise();
        window->activateWindow();
        start();
        // Asked for at each run, as the window manager may have placed the window elsewhere than
        // move() asked.
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        sender = std::make_unique<Sender>(probe, origin.x(), origin.y());
        sender->run(events, [&] {
            // Queued to the application object's thread, the main one, because a thread cannot
            // join itself and the widgets and timer belong there.
            QMetaObject::invokeMethod(
                &app,
                [&] {
                    sender->join();
                    stop();
                    report(probe, sender->lost);
                    commands.setEnabled(true);
                },
                Qt::QueuedConnection);
        });
    });
    return app.exec();
}

// glfwPollEvents at each frame's start, paced to deadlines of the period or not
// at all.
int serveGlfw(float seconds, int x, int y) {
    if (!glfwInit()) {
        std::fprintf(stderr, "glfwInit failed\n");
        return 2;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window =
        glfwCreateWindow(windowWidth, windowHeight, "ov_bench_latency", nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "glfwCreateWindow failed\n");
        return 2;
    }
    glfwSetWindowPos(window, x, y);
    glfwShowWindow(window);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    Scene scene(Workload::Clear);
    scene.create();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    scene.reshape(width, height);

    struct State {
        bool keyDown = false;
        int mouseX = -1;
    } state;
    // GLFW takes plain function pointers, so the callbacks cannot capture and reach the state this
    // way. They run inside the poll and wait calls on this thread, so the state needs no lock.
    glfwSetWindowUserPointer(window, &state);
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int) {
        if (key == GLFW_KEY_X && action != GLFW_REPEAT)
            static_cast<State*>(glfwGetWindowUserPointer(w))->keyDown = action == GLFW_PRESS;
    });
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double px, double) {
        static_cast<State*>(glfwGetWindowUserPointer(w))->mouseX = int(std::lround(px));
    });

    const std::int64_t period = std::llround(double(seconds) * 1e9);
    for (int events; (events = nextCommand()) >= 0;) {
        Probe probe;
        probe.firstFrame = nowNs();
        glfwFocusWindow(window);
        int wx = 0;
        int wy = 0;
        glfwGetWindowPos(window, &wx, &wy);
        std::atomic<bool> finished{false};
        Sender sender(probe, wx, wy);
        sender.run(events, [&] { finished = true; });
        const std::int64_t origin = nowNs();
        std::int64_t due = origin;
        while (!finished) {
            // The first frame is due at once. After that, due is the next multiple of the period:
            // with a period of 10 and 25 elapsed it is (2 + 1) * 10 = 30 past the origin. The wait
            // is a loop because glfwWaitEventsTimeout returns early when an event arrives.
            if (period > 0) {
                for (std::int64_t now; (now = nowNs()) < due;)
                    glfwWaitEventsTimeout(double(due - now) / 1e9);
                // Missed deadlines are skipped.
                due = origin + ((nowNs() - origin) / period + 1) * period;
            }
            // Polled right before the frame, so that it sees the newest input; without a period,
            // nothing else in this loop asks for events.
            glfwPollEvents();
            probe.frame(state.keyDown, state.mouseX);
            scene.render(0);
            glfwSwapBuffers(window);
        }
        sender.join();
        report(probe, sender.lost);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}

// Interpolates between neighbours: for 10, 20, 30, 40 and q = 0.5 the place is 1.5, which gives 20
// + 0.5 * 10 = 25. It takes a copy, so sorting leaves the caller's order alone; no values give
// NaN, and the upper index is clamped for q = 1.
double quantile(std::vector<double> v, double q) {
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, v.size() - 1);
    return v[below] + (at - double(below)) * (v[above] - v[below]);
}

struct Case {
    const char* surface;
    const char* label;
    const char* pacing;
    bool exact;
};

class Child {
public:
    Child(const Case& c, float seconds, int slot) {
        // The order is the one main() reads. Nine significant digits bring a float back unchanged,
        // and slot 5 lands in column 1, row 1, at 400, 300.
        const QStringList args{QStringLiteral("child"),
                               QLatin1String(c.surface),
                               QString::number(double(seconds), 'g', 9),
                               c.exact ? QStringLiteral("exact") : QStringLiteral("timer"),
                               QString::number(slot % 4 * windowWidth),
                               QString::number(slot / 4 % 4 * windowHeight)};
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), args);
        if (!process.waitForStarted())
            std::exit(1);
    }
    ~Child() {
        process.write("quit\n");
        process.closeWriteChannel();
        if (!process.waitForFinished(20000))
            process.kill();
        process.waitForFinished(5000);
    }

    void measure(int count) {
        process.write(QStringLiteral("run %1\n").arg(count).toLatin1());
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (!process.canReadLine()) {
                // The limit covers the whole measurement, in which each lost event alone takes the
                // child 500 ms. The wait below is cut to a second so that this check comes round
                // again.
                if (process.state() != QProcess::Running || clock.elapsed() > 120000) {
                    std::fprintf(stderr, "child failed\n");
                    std::exit(1);
                }
                process.waitForReadyRead(1000);
            }
            const QByteArray line = process.readLine().trimmed();
            if (line == "end")
                return;
            const int tab = line.indexOf('\t');
            const QByteArray key = line.left(tab);
            const QByteArray value = line.mid(tab + 1);
            if (key == "latency")
                for (const QByteArray& x : value.split(' '))
                    if (!x.isEmpty())
                        latencies.push_back(x.toDouble());
            if (key == "late")
                late += value.toLong();
            if (key == "events")
                events += value.toLong();
            if (key == "lost")
                lost += value.toLong();
        }
    }

    void reset() {
        latencies.clear();
        late = events = lost = 0;
    }

    std::vector<double> latencies;
    long late = 0;
    long events = 0;
    long lost = 0;

private:
    QProcess process;
};

int runSuite(int rounds, int events) {
    struct Group {
        const char* name;
        float seconds;
        std::vector<Case> cases;
    };
    const std::vector<Group> groups = {
        {"0 ms",
         0.0f,
         {{"widget", "OVWidget", "timer", false},
          {"native", "OVWidget(NativeWindow)", "timer", false},
          {"peer", "QOpenGLWidget, update() from a 0 ms timer", "timer", false},
          {"glfw", "GLFW loop, unpaced", "none", false}}},
        {"1/60 s",
         1.0f / 60.0f,
         {{"widget", "OVWidget", "timer 17 ms", false},
          {"native", "OVWidget(NativeWindow)", "timer 17 ms", false},
          {"peer", "QOpenGLWidget, update() from a 17 ms timer", "timer 17 ms", false},
          {"widget", "OVWidget", "exact", true},
          {"native", "OVWidget(NativeWindow)", "exact", true},
          {"glfw", "GLFW loop, same deadlines", "exact", true}}},
    };
    QString text;
    QTextStream out(&text);
    out << "### Input latency (real X key presses and pointer motions through XTest, " << rounds
        << " interleaved rounds of " << events << " events a case)\n\n"
        << "From the send to the start of the first frame whose callbacks see the event. "
           "Late: events that a frame starting after the X server had queued them for the "
           "client did not see.\n\n"
        << "| interval | pacing | surface | median ms | p95 ms | late | lost |\n"
        << "|---|---|---|---:|---:|---:|---:|\n";
    for (const Group& group : groups) {
        std::vector<std::unique_ptr<Child>> children;
        for (std::size_t i = 0; i < group.cases.size(); ++i)
            children.push_back(std::make_unique<Child>(group.cases[i], group.seconds, int(i)));
        for (const auto& child : children) // settles every child before the first round
            child->measure(4);
        for (const auto& child : children)
            child->reset();
        std::fprintf(stderr, "  input latency, %s, %d rounds\n", group.name, rounds);
        for (int round = 0; round < rounds; ++round)
            for (std::size_t k = 0; k < children.size(); ++k) {
                // Odd rounds run backwards, 3 2 1 0 after 0 1 2 3, so that a slow drift of the
                // machine does not favour one place in the order.
                const std::size_t i = round % 2 ? children.size() - 1 - k : k;
                children[i]->measure(events);
            }
        for (std::size_t i = 0; i < children.size(); ++i) {
            const Child& c = *children[i];
            const long sent = c.events + c.lost;
            out << "| " << group.name << " | " << group.cases[i].pacing << " | "
                << group.cases[i].label << " | "
                << QString::number(quantile(c.latencies, 0.5), 'f', 2) << " | "
                << QString::number(quantile(c.latencies, 0.95), 'f', 2) << " | "
                << QString::number(100.0 * double(c.late) / double(std::max(1L, sent)), 'f', 1)
                << "% | " << c.lost << " |\n";
        }
    }
    out << '\n';
    std::fputs(qPrintable(text), stdout);
    return 0;
}

} // namespace

// XInitThreads() has to come before any other Xlib call. The child branch comes before the
// QCoreApplication because serveQt() creates a QApplication and a process can hold one application
// object at a time.
int main(int argc, char** argv) {
    // The sender threads have X connections of their own.
    XInitThreads();
    if (argc > 6 && std::string(argv[1]) == "child") {
        const QString kind = QString::fromLocal8Bit(argv[2]);
        const float seconds = std::stof(argv[3]);
        const bool exact = std::string(argv[4]) == "exact";
        const int x = std::stoi(argv[5]);
        const int y = std::stoi(argv[6]);
        // A case without exact pacing runs the GLFW loop with period 0, so unpaced.
        if (kind == QLatin1String("glfw"))
            return serveGlfw(exact ? seconds : 0.0f, x, y);
        return serveQt(kind, seconds, exact, x, y);
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Input latency benchmark"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("suite"), QStringLiteral("Runs every case"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds"),
                                          QStringLiteral("n"), QStringLiteral("4"));
    const QCommandLineOption eventsOption(QStringLiteral("events"),
                                          QStringLiteral("Events a case and round"),
                                          QStringLiteral("n"), QStringLiteral("100"));
    parser.addOptions({roundsOption, eventsOption});
    parser.process(app);
    if (parser.positionalArguments() != QStringList{QStringLiteral("suite")})
        parser.showHelp(2);
    return runSuite(parser.value(roundsOption).toInt(), parser.value(eventsOption).toInt());
}
