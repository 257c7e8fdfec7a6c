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
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

int run(const DemoOptions& options) {
    DemoWindow window(options);
    try {
        // The surface checks the context on its first showing, which may
        // happen in show() or in the event loop.
        window.show();
        const int code = QApplication::exec();
        return code != 0 ? code : window.exitCode();
    } catch (const ov::Exception& e) {
        // Standard error only: a modal box would hang scripts and tests, and
        // the demo is started from a terminal.
        std::fprintf(stderr, "ov_demo: %s\n", e.what());
        // The exception unwound through the toolkit's frames, which drop what
        // they held and leave the window half shown; tearing it down would
        // only add to the damage.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ov_demo"));

    DemoOptions options;
    if (options.parse(QApplication::arguments()) == DemoOptions::Outcome::Exit) {
        std::fprintf(options.exitCode == 0 ? stdout : stderr, "%s%s\n",
                     options.exitCode == 0 ? "" : "ov_demo: ", qPrintable(options.message));
        return options.exitCode;
    }
    const int status = run(options);
#if defined(__SANITIZE_ADDRESS__)
    // Leak-check while the OpenGL driver is still loaded: at exit its module
    // is gone and its own allocations can no longer be told from ours.
    __lsan_do_leak_check();
#endif
    return status;
}
