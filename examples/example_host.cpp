// The smallest host: a window with an OVWidget and one listener that clears
// the surface to a colour that changes with time, printing once a second the
// frame rate, the keys held (engine codes), the pointer and its buttons, so
// that input can be checked by hand.
//
//     ov_example_host [--frames N]

#include <GL/glew.h>

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QCommandLineParser>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The render area answers for one key at a time, so the held ones are found
// by asking for every code a keyboard is likely to give: Latin-1, and the
// special keys (engine codes and Qt's) from 0x1000000 on.
std::string heldKeys(const ov::OVRenderArea& area) {
    std::string text;
    const auto ask = [&](int first, int last) {
        for (int key = first; key <= last; ++key)
            if (area.hasKey(key)) {
                char code[16];
                std::snprintf(code, sizeof code, "%s%#x", text.empty() ? "" : " ", key);
                text += code;
            }
    };
    ask(0x20, 0xff);
    ask(0x1000000, 0x10000ff);
    ask(0x1100000, 0x11000ff);
    return text.empty() ? "-" : text;
}

std::string heldButtons(const ov::OVRenderArea& area) {
    std::string text;
    if (area.hasMouseKey(ov::MOUSE_LEFT))
        text += 'L';
    if (area.hasMouseKey(ov::MOUSE_MIDDLE))
        text += 'M';
    if (area.hasMouseKey(ov::MOUSE_RIGHT))
        text += 'R';
    return text.empty() ? "-" : text;
}

class ClearListener : public ov::OVRenderListener {
public:
    explicit ClearListener(long frameLimit) : frameLimit(frameLimit) {}

    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}

    void render(ov::OVRenderArea& area) override {
        const double t = area.getTime();
        glClearColor(0.5f + 0.5f * static_cast<float>(std::sin(t)),
                     0.5f + 0.5f * static_cast<float>(std::sin(t * 1.3 + 2.0)),
                     0.5f + 0.5f * static_cast<float>(std::sin(t * 0.7 + 4.0)), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        ++frames;
        ++framesThisSecond;
        if (t - secondStart >= 1.0) {
            std::printf("%.1f fps, t = %.2f s, keys %s, pointer (%d, %d), buttons %s\n",
                        framesThisSecond / (t - secondStart), t, heldKeys(area).c_str(),
                        area.getMouseX(), area.getMouseY(), heldButtons(area).c_str());
            std::fflush(stdout);
            secondStart = t;
            framesThisSecond = 0;
        }
        if (frameLimit > 0 && frames >= frameLimit)
            area.stopRendering();
    }

    void stop(ov::OVRenderArea&) override {}

private:
    long frameLimit;
    long frames = 0;
    long framesThisSecond = 0;
    double secondStart = 0.0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("OVWidget example host"));
    parser.addHelpOption();
    QCommandLineOption framesOption(QStringLiteral("frames"),
                                    QStringLiteral("Stop after N frames (0: run until closed)."),
                                    QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(framesOption);
    parser.process(app);
    bool ok = false;
    const long frameLimit = parser.value(framesOption).toLong(&ok);
    if (!ok || frameLimit < 0) {
        std::fprintf(stderr, "ov_example_host: --frames takes a whole number >= 0\n");
        return 2;
    }

    ov::OVWidget widget;
    widget.setWindowTitle(QStringLiteral("OVWidget example"));
    widget.resize(640, 480);
    widget.addRenderListener(*new ClearListener(frameLimit));
    QObject::connect(&widget, &ov::OVWidget::finishedRendering, &app, &QApplication::quit);
    widget.renderPeriodically(1.0f / 60.0f);
    try {
        widget.show();
        return app.exec();
    } catch (const ov::Exception& e) {
        std::fprintf(stderr, "ov_example_host: %s\n", e.what());
        return 1;
    }
}
