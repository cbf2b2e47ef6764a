// SPDX-License-Identifier: MIT
// The steps of start-up that Linux and Windows take each its own way,
// and the facts of the command line that differ between them. The start-up
// (start_up.cpp) puts them in order once for both; each system defines
// them in its own folder (src/platform/linux, src/platform/windows), and
// the build links the one it is for. Free functions, as each runs once or
// at a fixed point: what a run needs while the drive cycle runs is
// HostSystem's (host_system.h).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/hosted/service_manager.h"

namespace linepattern {

// What the command line says of the system: the port a run drives
// unless one is named, and its lines of --help.
struct SystemText {
    const char* default_port;
    // The lines for --port and for --list-ports, each line ending in a
    // newline: they name the system's ports.
    const char* port_option_help;
    const char* list_option_help;
    // The lines for --remove-stale-lock; empty where the system keeps no
    // lock files.
    const char* lock_option_help;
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

// How a port that needs rights to be opened (needs_rights_to_open)
// gives them up right after its opening, as open_port asks: on Linux the
// rights of a setuid install, or root when started through sudo; nothing
// on Windows. Returns 0, or a sysexits status with a one-line reason in
// `message`.
int give_up_rights_after_opening(char* message, std::size_t size);

// Why `path` cannot be the trace: it names standard input, output or
// error, or the port's file `port` (null for a port known by its name),
// or (on Windows) a device rather than a file. Empty when it can.
std::string trace_refusal(const char* path, const char* port);

// The lines --list-ports prints, one a port.
std::string port_list();

// --remove-stale-lock: removes the lock file of `port` if the process it
// names has ended (never a live one's). Returns 0 (removed, or none
// there) or a sysexits status; `message` is the line to show, or empty.
int remove_stale_lock(const char* port, std::string& message);

// Writes `text` (UTF-8) to `stream`, standard output or error, and
// flushes it: bytes into a file or a pipe, and on Windows characters to
// the console, which would show UTF-8 bytes through its code page.
// Returns 0 or the errno value of a failure.
int write_standard(std::FILE* stream, const std::string& text);

// Whether standard error is a terminal or console, where a line can be
// rewritten in place.
bool standard_error_is_terminal();

// The width of standard error's terminal or console in columns, as it is
// now (it may have been resized since the last call); 0 where unknown.
std::size_t standard_error_columns();

// After the orderly end of a run that signal `number` ended: the death
// by that signal (its default action, raised again), which service
// managers and shells look for (systemd counts a death by SIGTERM as a
// clean stop; bash ends a loop when a child dies by SIGINT). Returns
// where there is no such death: on Windows, and for a signal whose
// default would dump core, so that no core is left behind an orderly end.
void die_by_signal(int number);

// The name of signal `number` as a person knows it ("SIGTERM"), for the
// status line's last line; a string of static storage. Windows has no
// signals: it names the number.
const char* signal_name(int number);

// The service manager that started the program, to be told how the run
// goes (service_notices.h): on Linux systemd's, when the program runs
// as a service of Type=notify (NOTIFY_SOCKET set); null otherwise, and
// always on Windows.
std::unique_ptr<ServiceManager> open_service_manager();

// The events that end a run from outside: termination signals, or the
// console closed. Noted by whatever catches them (events_noted,
// host_system.h); the platform looks at the note before every operation
// and acts in ordinary context.
void catch_end_events();

}  // namespace linepattern
