// SPDX-License-Identifier: MIT
// The per-system half of the hosted program: what Linux and Windows do
// differently. The start-up (start_up.cpp) and the adapter of the
// driver's operations (hosted_platform.h) are written once over it; each
// system defines it in its own folder (src/platform/linux,
// src/platform/windows), and the build links the one it is for.
//
// Two kinds of thing live here: the facts and steps of start-up, as free
// functions, and HostSystem, the object that stands for standard input,
// the console or terminal and the events that end a run (signals on
// Linux, console control events on Windows) while the drive cycle runs.
// HostSystem is an interface so that tests can stand in for it.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "driver/platform.h"
#include "platform/hosted/orderly_end.h"
#include "platform/hosted/standard_input.h"
#include "ports/port_backend.h"

namespace linepattern {

// What the command line says of the system: the port a run drives
// unless one is named, and its lines of --help.
struct SystemText {
    const char* default_port;
    // The lines for --port and for --list-ports, each line ending in a
    // newline: they name the system's ports.
    const char* port_option_help;
    const char* list_option_help;
    // What --help says last: where the full manual is, or nothing.
    const char* help_footer;
};
extern const SystemText system_text;

// Output as the program writes it, before anything is written: bytes
// (no newline becomes CR LF behind the program's back), and a write to a
// pipe nobody reads fails, reported, instead of ending the process.
void prepare_output();

// Puts the standard streams in order before anything is opened: a
// standard stream that is missing becomes the null device, so that a
// file the program opens can never take its place, and a closed or
// missing standard input reads as empty. (Not before the information
// actions: --help to a closed standard output is a failed write.)
void prepare_standard_streams();

// Installed with rights beyond the user's (setuid), gives them up for
// good before anything but a port that needs them is opened. Returns 0,
// or a sysexits status with a one-line reason in `reason`.
int give_up_borrowed_rights(const char* port, std::string& reason);

// Why `path` cannot be the trace: it names standard input, output or
// error, or the port's file `port` (null for a port known by its name),
// or (on Windows) a device rather than a file. Empty when it can.
std::string trace_refusal(const char* path, const char* port);

// The lines --list-ports prints, one a port.
std::string port_list();

// Writes `text` (UTF-8) to `stream`, standard output or error, and
// flushes it: bytes into a file or a pipe, and on Windows characters to
// the console, which would show UTF-8 bytes through its code page.
// Returns 0 or the errno value of a failure.
int write_standard(std::FILE* stream, const std::string& text);

// Whether standard error is a terminal or console, where a line can be
// rewritten in place.
bool standard_error_is_terminal();

// After the orderly end of a run that signal `number` ended: the death
// by that signal (its default action, raised again), which service
// managers and shells look for (systemd counts a death by SIGTERM as a
// clean stop; bash ends a loop when a child dies by SIGINT). Returns
// where there is no such death: on Windows, and for a signal whose
// default would dump core, so that no core is left behind an orderly end.
void die_by_signal(int number);

// The events that end a run from outside: termination signals, or the
// console closed. Noted by whatever catches them; the platform looks at
// the note before every operation and acts in ordinary context.
void catch_end_events();

// Set when an event was noted since the last look: one load, as it is
// looked at before every port write.
inline std::atomic<bool> events_noted{false};
inline bool take_events_noted() {
    if (!events_noted.load(std::memory_order_relaxed)) return false;
    events_noted.store(false, std::memory_order_relaxed);
    return true;
}

// Standard input, the console or terminal, and the events, during a run.
// Every call that can fail ends the program through `end` with one line
// naming what failed.
class HostSystem : public ConsoleState {
public:
    virtual ~HostSystem() = default;

    // What standard input is, found when the object was made.
    virtual StandardInput standard_input() const = 0;

    // Acts on the events noted: a termination ends the run in order; a
    // job-control stop gives the terminal back, stops, and takes it again.
    virtual void act_on_events(OrderlyEnd& end) = 0;

    // The system's break checking, saved and switched off: the signal
    // keys, and for the keyboard line editing and echo.
    virtual void switch_off_break_checking(OrderlyEnd& end) = 0;

    // Whether a keystroke waits at the console; never waits itself.
    virtual bool keystroke_waiting(OrderlyEnd& end) = 0;
    virtual Keystroke take_keystroke() = 0;

    // One byte of redirected input, or its end, waiting as long as it
    // takes; while it waits it acts on events and watches `port`, so that
    // neither a signal nor a port gone away waits for input.
    virtual InputByte read_input_byte(PortBackend& port, OrderlyEnd& end) = 0;
};

// The system's own, for standard input as prepare_standard_streams left it.
std::unique_ptr<HostSystem> open_host_system();

}  // namespace linepattern
