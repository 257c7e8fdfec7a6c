#ifndef OV_WIDGET_KEYTABLE_H
#define OV_WIDGET_KEYTABLE_H

namespace ov {

// The engine code of a Qt key: the 34 special keys of the engine have codes
// of their own, every other key keeps its Qt code.
int engineKeyCode(int qtKey);

} // namespace ov

#endif
