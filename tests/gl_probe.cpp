// Shows an OVWidget and reports how the surface's initialisation went, for
// tests that run it with a driver set to report another OpenGL version.
//
// Prints "rendered" once a frame was drawn, or "exception <code>: <message>".

#include "support/LeakCheck.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

class FirstFrame : public ov::OVRenderListener {
public:
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea& area) override {
        std::puts("rendered");
        area.stopRendering();
    }
    void stop(ov::OVRenderArea&) override {}
};

} // namespace

int run();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int status = run();
    OV_LEAK_CHECK();
    return status;
}

int run() {
    ov::OVWidget widget;
    widget.resize(200, 150);
    widget.addRenderListener(*new FirstFrame);
    QObject::connect(&widget, &ov::OVWidget::finishedRendering, qApp, &QApplication::quit);
    QTimer::singleShot(20000, qApp, [] { QApplication::exit(3); });
    widget.renderPeriodically(0.01f);
    try {
        widget.show();
        return QApplication::exec();
    } catch (const ov::Exception& e) {
        std::printf("exception %d: %s\n", e.getCode(), e.what());
        // The exception unwound through the toolkit's frames, which are built
        // without cleanups and drop what they held; leave without the leak
        // check, as a host would leave after this error.
        std::fflush(stdout);
        std::_Exit(1);
    }
}
