// SPDX-License-Identifier: MIT
// The command line every platform shares, as usage_forms gives it; each
// platform gives its own default port and help text.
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
    // A line on standard error that tells how the run goes: asked for
    // (--status), or by default where a person watches a terminal.
    bool status = false;
    // Instead of the cycle, the check of the port's lines (line_check.h).
    bool check_lines = false;
    // No line on standard error, even at a terminal.
    bool quiet = false;
};

// The command's forms, each without "usage: " and without a newline: the
// one usage text, which --help, a usage error and the manual's SYNOPSIS
// give (a test holds the manual to it).
inline constexpr const char* usage_forms[] = {
    "linepattern [--port PORT] [--trace FILE] [--no-input] [--cycles N] [--status | --quiet] [PORT]",
    "linepattern --check-lines [--port PORT] [--trace FILE] [--no-input] [--status | --quiet] [PORT]",
    "linepattern --list-ports | --help | --version",
    "linepattern --remove-stale-lock PORT",
};

// The forms as --help begins: "usage: " and a form a line, aligned.
std::string usage_lines();

// The forms in one line, for a usage error: "usage: A, or B".
std::string usage_in_one_line();

// Parses the arguments; the port is `default_port` unless one is named.
// Returns 0, or EX_USAGE with a one-line message in `error` (without a
// newline).
int parse_options(int argc, char** argv, const char* default_port, Options& options, std::string& error);

}  // namespace linepattern
