// ov_demo: a main window with an OVWidget and one engine-style listener that
// draws a lit scene and flies through it with keys and the mouse.
//
//     ov_demo [--frames N] [--screenshot FILE.png] [--interval SECONDS]
//             [--size WxH] [--trace N] [--position X,Y,Z] [--yaw D] [--pitch D]
//
// Exit codes: 0 after rendering ended, 1 when the driver lacks OpenGL 4 (or
// the screenshot could not be written), 2 for a bad command line.

#include "DemoOptions.h"
#include "DemoWindow.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ov_demo"));

    DemoOptions options;
    if (options.parse(QApplication::arguments()) == DemoOptions::Outcome::Exit) {
        std::fprintf(options.exitCode == 0 ? stdout : stderr, "%s%s\n",
                     options.exitCode == 0 ? "" : "ov_demo: ", qPrintable(options.message));
        return options.exitCode;
    }

    DemoWindow window(options);
    try {
        // The surface checks the context on its first showing, which may
        // happen in show() or in the event loop.
        window.show();
        const int code = app.exec();
        return code != 0 ? code : window.exitCode();
    } catch (const ov::Exception& e) {
        // Standard error only: a modal box would hang scripts and tests, and
        // the demo is started from a terminal.
        std::fprintf(stderr, "ov_demo: %s\n", e.what());
        return 1;
    }
}
