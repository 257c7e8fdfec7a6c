// Shows an OVWidget and reports how the surface's initialisation went, for
// tests that run it with a driver set to report another OpenGL version.
//
// Prints "rendered" once a frame was drawn, or "exception <code> from <call>:
// <message>", where the call is show() or the event loop, followed, after the
// host carried on with its event loop for a while, by "listener calls after
// the exception: N". Then the format the context got, as seen right after
// show(): "format after show: <major>.<minor>".

#include "support/LeakCheck.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Atomic: with the render thread, the listener counts on that thread.
std::atomic<int> listenerCalls{0};

class FirstFrame : public ov::OVRenderListener {
public:
    void create(ov::OVRenderArea&) override { ++listenerCalls; }
    void reshape(ov::OVRenderArea&) override { ++listenerCalls; }
    void render(ov::OVRenderArea& area) override {
        ++listenerCalls;
        std::puts("rendered");
        area.stopRendering();
    }
    void stop(ov::OVRenderArea&) override { ++listenerCalls; }
};

int run() {
    ov::OVWidget widget(ovtest::surfaceKind());
    if (ovtest::renderThread())
        widget.setRenderThread(true);
    widget.resize(200, 150);
    widget.addRenderListener(*new FirstFrame);
    QObject::connect(&widget, &ov::OVWidget::finishedRendering, qApp, &QApplication::quit);
    QTimer::singleShot(20000, qApp, [] { QApplication::exit(3); });
    widget.renderPeriodically(0.01f);
    const char* call = "show()";
    try {
        widget.show();
        std::printf("format after show: %d.%d\n", widget.format().majorVersion(),
                    widget.format().minorVersion());
        call = "the event loop";
        return QApplication::exec();
    } catch (const ov::Exception& e) {
        std::printf("exception %d from %s: %s\n", e.getCode(), call, e.what());
        // A host that carries on: the surface must not call listeners on the
        // refused context, whatever the toolkit paints or resizes.
        listenerCalls = 0;
        try {
            widget.hide();
            widget.show();
        } catch (const ov::Exception&) {
        }
        widget.resize(240, 180);
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        std::printf("listener calls after the exception: %d\n", listenerCalls.load());
        // The exception unwound through the toolkit's frames, which are built
        // without cleanups and drop what they held; leave without the leak
        // check, as a host would leave after this error.
        std::fflush(stdout);
        std::_Exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int status = run();
    OV_LEAK_CHECK();
    return status;
}
