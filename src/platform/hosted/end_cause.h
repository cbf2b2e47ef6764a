// SPDX-License-Identifier: MIT
// Why a run ended, noted where that is decided (the platform at the key,
// the byte or the count that ends it; the orderly end at a signal, a
// console event or a failure), so that the status line's last line can
// say so without guessing it from the order of the calls.
#pragma once

namespace linepattern {

struct EndCause {
    enum class Kind {
        none,            // nothing noted: the line names no cause
        escape_key,      // Escape taken from the keyboard
        byte_27,         // the byte 27 read from redirected input
        end_of_input,    // redirected input ended
        cycles_reached,  // --cycles; `cycles` is its count
        signal,          // a termination signal; `name` is its name (SIGTERM)
        console_event,   // the console closed, a log-off or a shut-down; `name` says which
        port_gone,       // the port went away (a USB adapter unplugged)
        port_failed,     // the port failed otherwise
        failed,          // anything else that failed; its message follows
    };

    Kind kind = Kind::none;
    unsigned long cycles = 0;
    const char* name = nullptr;  // a string of static storage
};

}  // namespace linepattern
