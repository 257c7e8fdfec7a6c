// Mouse-look: real relative pointer motions sent through XTest, a fixed
// total in steps over a second, against the sum of the per-frame deltas a
// listener reads, in the relative mouse mode and in the warp-and-smoothing
// mode (setMousePointer every frame), at several frame rates, on both kinds,
// with the render thread off and on.
//
//   ov_bench_mouselook [--rounds N]   prints the table (Markdown)
//
// One process runs every case in turn, each with a window of its own; a
// sender thread with an X connection of its own sends the steps, each
// followed by XSync, at even spacing.

#include <ov/render/OVRenderListener.h>
#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// After the toolkit's headers, whose names its macros would replace.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int stepCount = 60;
constexpr int stepPixels = 10; // 600 px to the right in all
constexpr double sendSeconds = 1.0;

// Adds up each frame's deltas; in the warp mode it puts the pointer back first.
class Look : public ov::OVRenderListener {
public:
    explicit Look(bool relative) : relative(relative) {}
    void create(ov::OVRenderArea& area) override {
        if (relative)
            area.setRelativeMouse(true);
        else
            area.setShowCursor(false);
    }
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea& area) override {
        if (!relative)
            area.setMousePointer(area.getWidth() / 2, area.getHeight() / 2);
        const std::lock_guard<std::mutex> hold(lock);
        sumX += area.getMouseDeltaX();
        ++frames;
    }
    void stop(ov::OVRenderArea&) override {}

    void reset() {
        const std::lock_guard<std::mutex> hold(lock);
        sumX = 0.0;
        frames = 0;
    }
    double sum() {
        const std::lock_guard<std::mutex> hold(lock);
        return sumX;
    }
    long frameCount() {
        const std::lock_guard<std::mutex> hold(lock);
        return frames;
    }

private:
    const bool relative;
    std::mutex lock;
    double sumX = 0.0;
    long frames = 0;
};

void wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Result {
    double sum = 0.0;
    double framesPerSecond = 0.0;
};

Result runCase(bool native, bool thread, float seconds, bool relative) {
    ov::OVWidget view(native ? ov::OVWidget::SurfaceKind::NativeWindow
                             : ov::OVWidget::SurfaceKind::Widget);
    if (thread)
        view.setRenderThread(true);
    auto* look = new Look(relative);
    view.addRenderListener(*look);
    view.resize(640, 480);
    view.move(50, 50);
    view.show();
    view.activateWindow();
    view.setExactPacing(seconds > 0.0f);
    view.renderPeriodically(seconds);
    wait(400);
    Display* display = XOpenDisplay(nullptr);
    const QPoint centre = view.mapToGlobal(QPoint(view.width() / 2, view.height() / 2));
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, centre.x(), centre.y());
    XSync(display, False);
    wait(300);
    look->reset();
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < stepCount; ++i) {
            std::this_thread::sleep_until(
                start + std::chrono::duration<double>(sendSeconds * i / stepCount));
            XTestFakeRelativeMotionEvent(display, stepPixels, 0, CurrentTime);
            XSync(display, False);
        }
        sent = true;
    });
    while (!sent)
        wait(5);
    sender.join();
    // The last steps reach the frames that follow.
    wait(300);
    Result result;
    result.sum = look->sum();
    result.framesPerSecond = double(look->frameCount()) / (double(clock.elapsed()) * 1e-3);
    XCloseDisplay(display);
    return result;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double worst(const std::vector<double>& values, double target) {
    double far = values.front();
    for (const double v : values)
        if (std::abs(v - target) > std::abs(far - target))
            far = v;
    return far;
}

} // namespace

int main(int argc, char** argv) {
    XInitThreads();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Mouse-look benchmark"));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds"),
                                          QStringLiteral("n"), QStringLiteral("3"));
    parser.addOption(roundsOption);
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());

    struct Rate {
        const char* name;
        float seconds;
    };
    const Rate rates[] = {{"0 (unpaced)", 0.0f},
                          {"1/144 s", 1.0f / 144.0f},
                          {"1/60 s", 1.0f / 60.0f},
                          {"1/30 s", 1.0f / 30.0f}};
    const double sent = double(stepCount * stepPixels);
    std::printf("### Mouse-look: per-frame deltas against the motion sent (Qt %d)\n\n",
                QT_VERSION_MAJOR);
    std::printf("%d XTest relative motions of %d px to the right, evenly over %.0f s (%.0f px "
                "in all); the sum of the listener's per-frame getMouseDeltaX(), median of %d "
                "rounds, and in brackets the round furthest from %.0f. Exact pacing at the "
                "non-zero rates.\n\n",
                stepCount, stepPixels, sendSeconds, sent, rounds, sent);
    std::printf("| kind | thread | interval | frames/s | relative mode: sum | warp and smoothing: "
                "sum |\n|---|---|---|---|---|---|\n");
    for (const bool native : {false, true})
        for (const bool thread : {false, true})
            for (const Rate& rate : rates) {
                std::vector<double> relative, warped, fps;
                for (int round = 0; round < rounds; ++round) {
                    const Result r = runCase(native, thread, rate.seconds, true);
                    const Result w = runCase(native, thread, rate.seconds, false);
                    relative.push_back(r.sum);
                    warped.push_back(w.sum);
                    fps.push_back(r.framesPerSecond);
                }
                std::printf("| %s | %s | %s | %.0f | %.1f (%.1f) | %.1f (%.1f) |\n",
                            native ? "NativeWindow" : "Widget", thread ? "on" : "off", rate.name,
                            median(fps), median(relative), worst(relative, sent), median(warped),
                            worst(warped, sent));
                std::fflush(stdout);
            }
    std::printf("\n");
    return 0;
}
