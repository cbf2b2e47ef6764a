// SPDX-License-Identifier: MIT
// The wake-up for an event noted (events_noted in host_system.h): the
// console's control handler runs on a thread of Windows' own, so a wait
// of the program's own thread (for a byte of redirected input) waits on
// this as well, and takes the note as soon as it is made.
#pragma once

#include <windows.h>

namespace linepattern {

// The event, set at each note; it resets itself when a wait takes it.
HANDLE event_wakeup();

// Sets it: called right after the note is made.
void wake_for_noted_event();

}  // namespace linepattern
