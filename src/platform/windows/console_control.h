// SPDX-License-Identifier: MIT
// The console's control events. Ctrl-C and Ctrl-Break are taken and do
// nothing: the program ends by Escape (as on DOS, where break checking is
// off). Closing the console window, log-off and shut-down end the run in
// order: the handler, which Windows runs on a thread of its own, notes
// the event and waits while the program's own thread, at its next
// operation, puts everything right and exits.
#pragma once

#include <windows.h>

namespace linepattern {

// Installs the handler.
bool catch_console_events();

// The handler itself (for tests): TRUE for an event it takes.
BOOL WINAPI on_console_event(DWORD event);

// The event that asks the program to end (CTRL_CLOSE_EVENT and the
// like), or 0; one load, as it runs before every port write.
DWORD console_end_requested();

// Such an event in plain words: "console closed", "logged off",
// "shut down".
const char* console_event_name(DWORD event);

// The exit status of a run ended by such an event: what Windows gives a
// process that an event ends.
inline constexpr int console_end_status = static_cast<int>(STATUS_CONTROL_C_EXIT);

// How long the handler waits for the program's own end; Windows ends the
// process itself some seconds after a close.
void set_console_end_wait(DWORD milliseconds);

// Forgets an end asked for: each test starts with none.
void forget_console_end();

}  // namespace linepattern
