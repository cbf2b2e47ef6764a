// SPDX-License-Identifier: MIT
// Keystrokes from the console on standard input, taken one at a time
// without ever waiting for one.
//
// Under Wine the console hands its input events to the program only
// while the program waits on the input handle; so each test first waits
// on it for no time at all, then peeks. The calls sit behind a seam so
// that tests can script the events.
#pragma once

#include <windows.h>

#include "driver/platform.h"

namespace linepattern {

class ConsoleEvents {
public:
    virtual ~ConsoleEvents() = default;
    // Lets the console deliver what it has (WaitForSingleObject, 0 ms).
    virtual void poll() = 0;
    // The first waiting event, left there: true if there is one. Returns
    // false with `error` set when the call fails.
    virtual bool peek(INPUT_RECORD& event, DWORD& error) = 0;
    // Takes the first waiting event out.
    virtual DWORD discard() = 0;
};

// The console on `handle`.
ConsoleEvents& console_events(HANDLE handle);

class ConsoleInput {
public:
    explicit ConsoleInput(ConsoleEvents& events) : events_(events) {}

    // Whether a keystroke waits; events that are none are taken out on
    // the way. Returns false with `error` set when reading fails.
    bool keystroke_waiting(DWORD& error);

    // The keystroke found by keystroke_waiting, taken out: a key held
    // down long enough comes as one event with a repeat count, and is
    // that many keystrokes.
    Keystroke take_keystroke();

private:
    ConsoleEvents& events_;
    Keystroke waiting_{};
    int pending_ = 0;  // times waiting_ is still to be taken
};

}  // namespace linepattern
