// The command line: linepattern [--port PORT] [--trace FILE]
#pragma once

#include <string>

namespace linepattern {

inline constexpr const char* default_port = "/dev/ttyS0";

struct Options {
    enum class Action { run, help, version, list_ports };
    Action action = Action::run;
    const char* port = default_port;
    const char* trace = nullptr;  // no trace unless asked for
};

// The usage line, without a newline.
extern const char* const usage_line;

// The --help text.
extern const char* const help_text;

// Parses the arguments. Returns 0, or EX_USAGE with a one-line message in
// `error` (without a newline).
int parse_options(int argc, char** argv, Options& options, std::string& error);

}  // namespace linepattern
