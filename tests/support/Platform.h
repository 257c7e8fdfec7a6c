#ifndef OV_TESTS_PLATFORM_H
#define OV_TESTS_PLATFORM_H

// What the windowing platform lets a client do: on Wayland a client can
// neither move the pointer nor activate a window of its own.

#include <QGuiApplication>

namespace ovtest {

inline bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace ovtest

#define OV_SKIP_ON_WAYLAND(what)                                                                   \
    do {                                                                                           \
        if (ovtest::onWayland())                                                                   \
            QSKIP("Wayland lets no client " what);                                                 \
    } while (false)

#endif
