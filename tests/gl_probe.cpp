// Shows an OVWidget and reports how the surface's initialisation went, for
// tests that run it with a driver set to report another OpenGL version.
//
// Prints "rendered" once a frame was drawn, or "exception <code>: <message>".

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>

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

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ov::OVWidget widget;
    widget.resize(200, 150);
    widget.addRenderListener(*new FirstFrame);
    QObject::connect(&widget, &ov::OVWidget::finishedRendering, &app, &QApplication::quit);
    QTimer::singleShot(20000, &app, [] { QApplication::exit(3); });
    widget.renderPeriodically(0.01f);
    try {
        widget.show();
        return app.exec();
    } catch (const ov::Exception& e) {
        std::printf("exception %d: %s\n", e.getCode(), e.what());
        return 1;
    }
}
