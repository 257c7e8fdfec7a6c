#ifndef OV_WIDGET_WINDOWSYSTEM_H
#define OV_WIDGET_WINDOWSYSTEM_H

class QObject;
class QOffscreenSurface;
class QScreen;
class QSurfaceFormat;

namespace ov {

// Whether the application is a Wayland client: there the toolkit cannot
// move the pointer, and a child window is a subsurface.
bool onWayland();

// An offscreen surface of this format, made at once and owned by `parent`;
// the toolkit makes one on the GUI thread only.
QOffscreenSurface* makeOffscreenSurface(QScreen* screen, const QSurfaceFormat& format,
                                        QObject* parent);

} // namespace ov

#endif
