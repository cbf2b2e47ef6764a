// Standard input and the controlling terminal.
//
// Principles of operation. Standard input is the console when it is a
// terminal and is the process's controlling terminal (the same device as
// /dev/tty); keys are then read from it one at a time, without waiting.
// Anything else (a file, a pipe, a socket, /dev/null, some other
// terminal) is redirected input, read a byte per stop test.
//
// Whether input is redirected or not, start-up saves the controlling
// terminal's settings, if the process has one, and switches off its
// signal keys (ISIG), so that Ctrl-C, Ctrl-\ and Ctrl-Z reach the stop
// test as characters instead of stopping the program; for the keyboard it
// also switches off canonical input and echo. restore() puts back exactly
// what was saved, and the orderly end calls it on every way out.
#pragma once

#include <termios.h>

namespace linepattern {

// Opens /dev/null on any of the standard descriptors 0, 1 and 2 that is
// not open, so that a file the program opens later can never become its
// standard input or output. A closed standard input thus reads as empty.
void ensure_standard_descriptors();

class Console {
public:
    Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console();

    // What standard input is.
    enum class Input {
        not_a_device,          // a file, a pipe, a socket
        other_device,          // a character device other than the console
        controlling_terminal,  // the console: keys come from it
    };

    // Looks at standard input and opens the controlling terminal, if any.
    void start_up();

    Input standard_input() const { return input_; }

    // Saves the controlling terminal's settings and clears ISIG, and for
    // the keyboard ICANON and ECHO too. Returns 0 or an errno value.
    int switch_off_signal_keys(bool keyboard);

    // Puts back what was saved; safe to call more than once.
    void restore();

private:
    int tty_ = -1;  // the controlling terminal, or -1 without one
    Input input_ = Input::not_a_device;
    bool saved_ = false;
    termios saved_settings_{};
};

}  // namespace linepattern
