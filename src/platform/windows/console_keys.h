// SPDX-License-Identifier: MIT
// What a console input event is to the stop test: a key-down event is
// one keystroke as the PC's keyboard service gives it (its character and
// scan code); key-up events, the modifier keys alone and every other kind
// of event are none.
#pragma once

#include <windows.h>

#include "driver/platform.h"

namespace linepattern {

// The keystroke of `event`, if it is one. Escape is 27 whatever its
// character (under Wine it comes as 0); a key without a character (F1,
// the cursor keys) is 0 and its scan code, as on the PC (F1 59, Up 72).
bool keystroke_of(const INPUT_RECORD& event, Keystroke& keystroke);

}  // namespace linepattern
