// SPDX-License-Identifier: MIT
// The console's control events, as signals are on Linux. While the keys
// are read (the program's break checking switched off: standard input is
// the console or redirected), Ctrl-C and Ctrl-Break are taken and do
// nothing, as on DOS, where break checking is off: the program ends by
// Escape. With --no-input the console is left alone, and Ctrl-C and
// Ctrl-Break end the run in order as its interrupt keys, as on Linux.
// Closing the console window, log-off and shut-down always end the run
// in order. The handler, which Windows runs on a thread of its own, only
// notes the event (events_noted); the program's own thread, at its next
// operation, puts everything right and exits. For a close, log-off or
// shut-down the handler then waits: Windows ends the process once it
// returns.
#pragma once

#include <windows.h>

namespace linepattern {

// Installs the handler.
bool catch_console_events();

// What the handler does with an event.
enum class ConsoleEventAction {
    not_taken,  // not the handler's: the next handler, or Windows, has it
    ignored,    // taken, and nothing follows
    ends_run,   // taken and noted: the run ends in order
};

// The handler's decision for `event`, while the keys are read or not.
ConsoleEventAction console_event_action(DWORD event, bool keys_read);

// From now on the keys are read: Ctrl-C and Ctrl-Break are ignored. Set
// where the program switches off the console's break checking.
void note_keys_read();

// The handler itself (for tests): TRUE for an event it takes.
BOOL WINAPI on_console_event(DWORD event);

// Whether an event asked the program to end, and which (CTRL_C_EVENT
// is 0): one load. The first one noted stays, as the first signal does
// on Linux.
bool console_end_requested(DWORD& event);

// Such an event in plain words: "Ctrl-C pressed", "Ctrl-Break pressed",
// "console closed", "logged off", "shut down".
const char* console_event_name(DWORD event);

// The exit status of a run ended by such an event: what Windows gives a
// process that an event ends (STATUS_CONTROL_C_EXIT, 0xC000013A, which
// cmd and PowerShell show as -1073741510).
inline constexpr int console_end_status = static_cast<int>(STATUS_CONTROL_C_EXIT);

// How long the handler waits for the program's own end; Windows ends the
// process itself some seconds after a close.
void set_console_end_wait(DWORD milliseconds);

// Forgets an end asked for, and that the keys are read: each test starts
// with neither.
void forget_console_end();

}  // namespace linepattern
