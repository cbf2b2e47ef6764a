// SPDX-License-Identifier: MIT
// The start-up's guards and what a run makes of its standard input, as
// one table for every hosted system: each system's tests run the cases
// that apply to it through a runner of their own (the program itself on
// Linux, linepattern.exe under Wine) and check them here.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace linepattern::testing {

struct StartUpCase {
    const char* name;
    bool on_linux;
    bool on_windows;
    // After the program's name. "{trace}" is the trace's path in the
    // case's folder, "{port}" a port without modem-control lines (a
    // pseudo-terminal) by the system's name for it.
    std::vector<std::string> arguments;
    const char* trace_name;  // the trace's name in the case's folder; "-": standard output
    enum class Input { empty_pipe, the_trace, closed } input;
    int status;
    // The one line on stderr after "linepattern: ", "{trace}"/"{port}" put
    // in, up to the system's reason; empty: nothing on stderr.
    std::string message;
    std::size_t frames;   // the trace's frames when it is written
    enum class Output { own_file, standard_error } output = Output::own_file;
    // NO87's value, if set: its message, CR LF, is then all of stderr.
    const char* no87 = nullptr;
};

const std::vector<StartUpCase>& start_up_cases();

// The case's arguments and message with `trace` and `port` put in.
std::string with_names(const std::string& text, const std::string& trace, const std::string& port);

// Runs the case in `folder` through `launch` (program and environment
// set; arguments and input set here) and checks the outcome: the status,
// the message, a trace refused untouched, a trace written as named.
void check_start_up_case(const StartUpCase& c, const TemporaryFolder& folder, const std::string& port, Launch launch);

}  // namespace linepattern::testing
