/*
 * Tells which window system the application runs on and makes offscreen surfaces; the format is
 * set before create(), which is when the surface takes it up.
 */
#include "ov/widget/surface/WindowSystem.h"

#include <QGuiApplication>
#include <QOffscreenSurface>

namespace ov {

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QOffscreenSurface* makeOffscreenSurface(QScreen* screen, const QSurfaceFormat& format,
                                        QObject* parent) {
    auto* surface = new QOffscreenSurface(screen, parent);
    surface->setFormat(format);
    surface->create();
    return surface;
}

} // namespace ov
