#include "DemoWindow.h"

#include "SceneListener.h"

#include <ov/widget/OVWidget.h>

#include <QStatusBar>

#include <cstdio>

DemoWindow::DemoWindow(const DemoOptions& options)
    : surface(makeSurface(options.surface)), tracing(options.trace > 0), statusLabel(new QLabel) {
    setWindowTitle(QStringLiteral("OVWidget demo"));
    setCentralWidget(surface);
    statusBar()->addWidget(statusLabel, 1);
    statusBar()->setSizeGripEnabled(false);
    statusLabel->setText(QStringLiteral("starting..."));
    // The render area gets exactly the requested size; the status bar comes on top.
    resize(options.size.width(), options.size.height() + statusBar()->sizeHint().height());

    SceneListener::Settings settings;
    settings.frameLimit = options.frames;
    settings.traceEvery = options.trace;
    settings.screenshotPath = options.screenshot;
    settings.camera = options.camera;
    listener = new SceneListener(settings);
    surface->addRenderListener(*listener);
    // The listener polls once a frame: a quick Escape tap must still stop it.
    surface->setStickyInput(true);
    connect(surface, &ov::OVWidget::wheelRotates, this,
            [this](float degrees) { listener->addWheel(degrees); });
    connect(surface, &ov::OVWidget::finishedRendering, this, &DemoWindow::finished);
    surface->renderPeriodically(static_cast<float>(options.interval));

    connect(&statusTimer, &QTimer::timeout, this, &DemoWindow::updateStatus);
    statusTimer.start(250);
}

DemoWindow::~DemoWindow() {
    // The surface is destroyed with the window's children, after this
    // object's members; if it is still rendering, its stop must not reach
    // finished() any more.
    disconnect(surface, nullptr, this, nullptr);
}

// Closing the window by hand ends rendering the same way Escape does, so the
// listener sees its stop while everything is still in place.
void DemoWindow::closeEvent(QCloseEvent* event) {
    if (!ended)
        surface->stopRendering();
    QMainWindow::closeEvent(event);
}

// The one place that decides which kind of surface the demo draws on.
ov::OVWidget* DemoWindow::makeSurface(ov::OVWidget::SurfaceKind kind) {
    return new ov::OVWidget(kind);
}

void DemoWindow::updateStatus() {
    const FrameStats& now = listener->stats();
    const long frames = now.frames - lastStats.frames;
    if (frames <= 0)
        return;
    const double seconds = now.frameSeconds - lastStats.frameSeconds;
    const double draw = now.drawSeconds - lastStats.drawSeconds;
    statusLabel->setText(QStringLiteral("%1 fps   frame %2 ms   draw %3 ms   %4x%5")
                             .arg(seconds > 0.0 ? frames / seconds : 0.0, 0, 'f', 1)
                             .arg(1000.0 * seconds / frames, 0, 'f', 2)
                             .arg(1000.0 * draw / frames, 0, 'f', 2)
                             .arg(surface->getWidth())
                             .arg(surface->getHeight()));
    lastStats = now;
}

void DemoWindow::finished() {
    ended = true;
    statusTimer.stop();
    const QString& failure = listener->failure();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "ov_demo: %s\n", qPrintable(failure));
        failed = true;
    }
    if (tracing) {
        std::printf("finished frames=%ld\n", listener->stats().frames);
        std::fflush(stdout);
    }
    close();
}
