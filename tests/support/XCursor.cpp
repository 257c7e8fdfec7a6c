/*
 * Packs the size, hotspot and pixels of the X cursor now shown into one byte array, left empty
 * when the display or image can't be had.
 */
#include "XCursor.h"

#include <QDataStream>
#include <QIODevice>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace ovtest {

QByteArray cursorOnScreen() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return QByteArray();
    QByteArray shown;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
        QDataStream out(&shown, QIODevice::WriteOnly);
        out << int(image->width) << int(image->height) << int(image->xhot) << int(image->yhot);
        // Xfixes stores each 32-bit pixel in an unsigned long, which may be 64 bits wide, hence
        // the cast.
        for (int i = 0; i < image->width * image->height; ++i)
            out << quint32(image->pixels[i]);
        XFree(image);
    }
    XCloseDisplay(display);
    return shown;
}

} // namespace ovtest
