// SPDX-License-Identifier: MIT
// Started by a double-click, the program gets a console of its own, which
// Windows closes the moment the program ends: a message saying why it
// ended would be gone unread. Where the console is the program's alone
// and the run ended with a failure, the program waits for a key first.
// From a Command Prompt (the console shared) or with no console at all,
// it ends at once, as always.
#pragma once

#include <windows.h>

namespace linepattern {

// Whether to wait: a failure (`status` not 0), on a console that no other
// process shares (`processes`, as GetConsoleProcessList counts them) and
// whose window was made for this process.
bool should_hold_console(int status, DWORD processes, bool window_is_own);

// Waits for a key, saying so, where should_hold_console says to.
void hold_console_after(int status);

// Exits with `status`, having held the console if need be: the orderly
// end's exit function.
[[noreturn]] void exit_holding_console(int status);

}  // namespace linepattern
