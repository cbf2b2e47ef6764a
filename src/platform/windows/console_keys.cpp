// SPDX-License-Identifier: MIT
#include "platform/windows/console_keys.h"

#include "driver/stop_key.h"

namespace linepattern {

namespace {

// Keys that only change what other keys mean: on the PC they put
// nothing in the keyboard buffer.
bool modifier_key(WORD key) {
    switch (key) {
        case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
        case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
        case VK_MENU: case VK_LMENU: case VK_RMENU:
        case VK_LWIN: case VK_RWIN: case VK_APPS:
        case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool keystroke_of(const INPUT_RECORD& event, Keystroke& keystroke) {
    if (event.EventType != KEY_EVENT) return false;
    const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
    if (!key.bKeyDown || modifier_key(key.wVirtualKeyCode)) return false;
    const auto scan = static_cast<std::uint8_t>(key.wVirtualScanCode);
    if (key.wVirtualKeyCode == VK_ESCAPE) {
        // Alt+Escape is no Escape: the PC's keyboard gives it as an
        // extended key (0 and its scan code), and a terminal as ESC ESC,
        // which the Linux decoder takes as no Escape either.
        const bool alt = (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
        keystroke = alt ? Keystroke{0, scan} : Keystroke{escape_code, scan};
        return true;
    }
    keystroke = Keystroke{static_cast<std::uint8_t>(key.uChar.AsciiChar), scan};
    return true;
}

}  // namespace linepattern
