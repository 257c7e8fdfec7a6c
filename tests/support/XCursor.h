#ifndef OV_TESTS_XCURSOR_H
#define OV_TESTS_XCURSOR_H

#include <QByteArray>

namespace ovtest {

// The cursor the X server shows now, its image and hot spot, as bytes to
// compare; empty where it cannot tell. Apart from the tests' code: Xlib's
// macros clash with the toolkit's names.
QByteArray cursorOnScreen();

} // namespace ovtest

#endif
