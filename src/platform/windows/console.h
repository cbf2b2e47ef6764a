// SPDX-License-Identifier: MIT
// The console on Windows.
//
// Principles of operation: standard input is the console when
// GetConsoleMode succeeds on it; then its keys are read as input events,
// with line input, echo and processed input switched off (so that Ctrl-C
// is a key like any other), and the mode found is put back at every exit.
// Otherwise input is redirected, a file, a pipe or NUL, read one byte at
// a time, and the console, if any, is left alone.
#pragma once

#include <windows.h>

#include "platform/hosted/orderly_end.h"
#include "platform/hosted/standard_input.h"

namespace linepattern {

class Console final : public ConsoleState {
public:
    using Input = StandardInput;

    // Finds out what standard input is.
    explicit Console(HANDLE input = GetStdHandle(STD_INPUT_HANDLE));

    Input standard_input() const { return input_; }
    HANDLE input_handle() const { return handle_; }

    // Saves the console's input mode and switches off line input, echo
    // and processed input. Returns 0 or a Win32 error code.
    DWORD switch_off_line_input();

    // The mode as it was found, if it was changed.
    void restore() override;

private:
    HANDLE handle_;
    Input input_ = Input::not_a_device;
    DWORD found_mode_ = 0;
    bool changed_ = false;
};

}  // namespace linepattern
