/*
 * Translates the toolkit's key codes into the engine's through one constant table, so that
 * InputState counts held keys under the codes hasKey looks up.
 */
#include "ov/widget/input/KeyTable.h"

#include <ov/render/KeyCodes.h>

#include <Qt>

#include <map>

namespace ov {

namespace {

// Built when the library is loaded, before any widget exists, and only read
// afterwards: all widgets of the process share it.
const std::map<int, int> keyTranslation = {
    {Qt::Key_F1, KEY_F1},
    {Qt::Key_F2, KEY_F2},
    {Qt::Key_F3, KEY_F3},
    {Qt::Key_F4, KEY_F4},
    {Qt::Key_F5, KEY_F5},
    {Qt::Key_F6, KEY_F6},
    {Qt::Key_F7, KEY_F7},
    {Qt::Key_F8, KEY_F8},
    {Qt::Key_F9, KEY_F9},
    {Qt::Key_F10, KEY_F10},
    {Qt::Key_F11, KEY_F11},
    {Qt::Key_F12, KEY_F12},
    {Qt::Key_Escape, KEY_ESCAPE},
    {Qt::Key_Insert, KEY_INSERT},
    {Qt::Key_Pause, KEY_PAUSE},
    {Qt::Key_Home, KEY_HOME},
    {Qt::Key_End, KEY_END},
    {Qt::Key_Delete, KEY_DELETE},
    {Qt::Key_PageUp, KEY_PAGE_UP},
    {Qt::Key_PageDown, KEY_PAGE_DOWN},
    {Qt::Key_Left, KEY_LEFT},
    {Qt::Key_Right, KEY_RIGHT},
    {Qt::Key_Down, KEY_DOWN},
    {Qt::Key_Up, KEY_UP},
    {Qt::Key_NumLock, KEY_NUM_LOCK},
    {Qt::Key_Clear, KEY_CLEAR},
    {Qt::Key_Enter, KEY_ENTER},
    {Qt::Key_Control, KEY_CONTROL},
    {Qt::Key_Shift, KEY_SHIFT},
    {Qt::Key_CapsLock, KEY_CAPS_LOCK},
    {Qt::Key_Meta, KEY_META},
    {Qt::Key_Alt, KEY_ALT},
    {Qt::Key_Return, KEY_RETURN},
    {Qt::Key_Backspace, KEY_BACKSPACE},
};

} // namespace

// Called on a key press only: the hold keeps the result, and its release counts down that stored
// code without a second lookup.
int engineKeyCode(int qtKey) {
    // A find, since operator[] would insert missing keys and does not compile on a const map.
    const auto found = keyTranslation.find(qtKey);
    // Qt::Key_A, 65, has no entry and comes back as 65; an unknown key is thus no error.
    return found != keyTranslation.end() ? found->second : qtKey;
}

} // namespace ov
