// SPDX-License-Identifier: MIT
// Standard input and the controlling terminal.
//
// Principles of operation. Standard input is the console when it is a
// terminal and is the process's controlling terminal (the same device as
// /dev/tty); keys are then read from it one at a time, without waiting.
// Anything else (a file, a pipe, a socket, /dev/null, some other
// terminal) is redirected input, read a byte per stop test, unless it is
// open for writing only (nohup's): then nothing is read at all.
//
// Whether input is redirected or not, start-up saves the controlling
// terminal's settings, if the process has one, and switches off its
// signal keys (ISIG), so that Ctrl-C, Ctrl-\ and Ctrl-Z reach the stop
// test as characters instead of stopping the program; for the keyboard it
// also switches off canonical input and echo. restore() puts back exactly
// what was saved, and the orderly end calls it on every way out.
//
// Job control. Before the process stops (SIGTSTP, SIGTTIN, SIGTTOU) the
// settings as found go back, and when it is continued in the foreground
// the program's are taken again: a shell's job control sees the terminal
// as any well-behaved program leaves it. In the background with input
// redirected the terminal is left alone: its keys cannot reach the
// program there.
#pragma once

#include <termios.h>

#include "platform/hosted/orderly_end.h"
#include "platform/hosted/standard_input.h"

namespace linepattern {

// Opens /dev/null on any of the standard descriptors 0, 1 and 2 that is
// not open, so that a file the program opens later can never become its
// standard input or output. A closed standard input thus reads as empty.
void ensure_standard_descriptors();

class Console final : public ConsoleState {
public:
    Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console();

    // What standard input is.
    using Input = StandardInput;

    // Looks at standard input and opens the controlling terminal, if any.
    void start_up();

    Input standard_input() const { return input_; }

    // Saves the controlling terminal's settings and clears ISIG, and for
    // the keyboard ICANON and ECHO too. Returns 0 or an errno value
    // (EINTR: a signal came first, say SIGTTOU in the background).
    int switch_off_signal_keys(bool keyboard);

    // For job control: puts back what was found before the process stops,
    // and takes the terminal again once it is continued (in the
    // foreground). take_again returns 0 or an errno value.
    void give_back();
    int take_again();

    // Puts back what was found, for good; safe to call more than once.
    void restore() override;

private:
    int tty_ = -1;  // the controlling terminal, or -1 without one
    Input input_ = Input::not_a_device;
    bool in_foreground() const;
    int take();

    bool saved_ = false;    // saved_settings_ holds the settings as found
    bool wanted_ = false;   // the program's settings are asked for
    bool taken_ = false;    // and are in force
    bool keyboard_ = false;
    termios saved_settings_{};
};

}  // namespace linepattern
