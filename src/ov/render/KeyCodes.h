#ifndef OV_RENDER_KEYCODES_H
#define OV_RENDER_KEYCODES_H

namespace ov {

///@{
/// Engine key codes understood by OVRenderArea::hasKey().
///
/// These 34 special keys have codes of their own; every other key (letters,
/// digits, punctuation, space and the special keys not listed) is reported
/// with its Qt key code unchanged. The engine codes share their numeric range
/// with Qt's first special keys: 0x1000000 is F1 here but Escape in Qt, so a
/// key outside this list may answer to an engine code (Tab to KEY_F2).
constexpr int KEY_F1 = 0x1000000;
constexpr int KEY_F2 = 0x1000001;
constexpr int KEY_F3 = 0x1000002;
constexpr int KEY_F4 = 0x1000003;
constexpr int KEY_F5 = 0x1000004;
constexpr int KEY_F6 = 0x1000005;
constexpr int KEY_F7 = 0x1000006;
constexpr int KEY_F8 = 0x1000007;
constexpr int KEY_F9 = 0x1000008;
constexpr int KEY_F10 = 0x1000009;
constexpr int KEY_F11 = 0x100000a;
constexpr int KEY_F12 = 0x100000b;
constexpr int KEY_ESCAPE = 0x100000c;
constexpr int KEY_INSERT = 0x100000d;
constexpr int KEY_PAUSE = 0x100000e;
constexpr int KEY_HOME = 0x100000f;
constexpr int KEY_END = 0x1000010;
constexpr int KEY_DELETE = 0x1000011;
constexpr int KEY_PAGE_UP = 0x1000012;
constexpr int KEY_PAGE_DOWN = 0x1000013;
constexpr int KEY_LEFT = 0x1000014;
constexpr int KEY_RIGHT = 0x1000015;
constexpr int KEY_DOWN = 0x1000016;
constexpr int KEY_UP = 0x1000017;
constexpr int KEY_NUM_LOCK = 0x1000018;
constexpr int KEY_CLEAR = 0x1000019;
constexpr int KEY_ENTER = 0x100001a;
constexpr int KEY_CONTROL = 0x100001b;
constexpr int KEY_SHIFT = 0x100001c;
constexpr int KEY_CAPS_LOCK = 0x100001d;
constexpr int KEY_META = 0x100001e;
constexpr int KEY_ALT = 0x100001f;
constexpr int KEY_RETURN = 0x1000020;
constexpr int KEY_BACKSPACE = 0x1000021;
///@}

} // namespace ov

#endif
