// The command line every platform shares:
//   linepattern [--port PORT] [--trace FILE] [--list-ports] [--help] [--version]
// Each platform gives its own default port and help text.
#pragma once

#include <string>

namespace linepattern {

struct Options {
    enum class Action { run, help, version, list_ports };
    Action action = Action::run;
    const char* port = nullptr;
    const char* trace = nullptr;  // no trace unless asked for
};

// The usage line, without a newline.
extern const char* const usage_line;

// Parses the arguments; the port is `default_port` unless one is named.
// Returns 0, or EX_USAGE with a one-line message in `error` (without a
// newline).
int parse_options(int argc, char** argv, const char* default_port, Options& options, std::string& error);

}  // namespace linepattern
