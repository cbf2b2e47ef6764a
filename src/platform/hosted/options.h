// SPDX-License-Identifier: MIT
// The command line every platform shares:
//   linepattern [--port PORT] [--trace FILE] [--no-input] [--cycles N]
//               [--status] [--list-ports] [--help] [--version] [PORT]
// Each platform gives its own default port and help text.
#pragma once

#include <string>

namespace linepattern {

struct Options {
    enum class Action { run, help, version, list_ports, remove_stale_lock };
    Action action = Action::run;
    const char* port = nullptr;
    const char* trace = nullptr;  // no trace unless asked for
    // The stop test reads no key and no byte: only a signal, or the
    // cycle count, ends the run.
    bool no_input = false;
    // The run ends after this many cycles, as Escape ends it; 0: no end
    // but the stop test's.
    unsigned long cycles = 0;
    // A line on standard error that tells how the run goes.
    bool status = false;
};

// The usage line, without a newline.
extern const char* const usage_line;

// Parses the arguments; the port is `default_port` unless one is named.
// Returns 0, or EX_USAGE with a one-line message in `error` (without a
// newline).
int parse_options(int argc, char** argv, const char* default_port, Options& options, std::string& error);

}  // namespace linepattern
