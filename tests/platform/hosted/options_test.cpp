// SPDX-License-Identifier: MIT
#include "platform/hosted/options.h"

#include <gtest/gtest.h>
#include <sysexits.h>

#include <cstring>
#include <string>
#include <vector>

namespace linepattern {
namespace {

// Runs parse_options on tables of command lines and compares the returned status, the filled-in
// Options and the error text with what each row expects. The tests go through parse(), which turns
// a list of strings into an argc and argv as main would get them and hands back a Parsed. Accepted
// lines give status 0, refused ones EX_USAGE and an error that stays on one line. A Parsed has to
// be examined before the next parse(), which overwrites the text its port and trace point to.
constexpr const char* default_port = "the default";

// The error is owned here, but options.port and options.trace are plain pointers into parse()'s
// static strings. Copying a Parsed does not copy that text, so two results cannot be compared side
// by side.
struct Parsed {
    int status;
    Options options;
    std::string error;
};

// Takes the arguments without the program's name and by value, since it inserts that name and
// hands out writable pointers to the strings. For {"--port", "sim"} the parser sees argc 3 and
// argv "linepattern", "--port", "sim", nullptr.
Parsed parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "linepattern");
    std::vector<char*> argv;
    // Taken only after the insertion above, which may move the strings and would invalidate
    // earlier pointers.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // The closing null is not counted: argc comes from arguments, not from argv.
    argv.push_back(nullptr);
    Parsed parsed{};
    parsed.status = parse_options(static_cast<int>(arguments.size()), argv.data(), default_port, parsed.options,
                                  parsed.error);
    // The strings live in `arguments`; keep copies for the checks.
    static std::string port, trace;
    port = parsed.options.port;
    // A std::string cannot be built from a null pointer, so an absent trace is stored as empty
    // text here and turned back into null below.
    trace = parsed.options.trace ? parsed.options.trace : "";
    parsed.options.port = port.c_str();
    // Tests the parser's own pointer, not the copy, so that no trace stays distinct from a trace
    // with an empty name.
    parsed.options.trace = parsed.options.trace ? trace.c_str() : nullptr;
    return parsed;
}

TEST(Options, AcceptsThePortTheTraceAndTheInformationalOptions) {
    const struct {
        std::vector<std::string> arguments;
        Options::Action action;
        const char* port;
        const char* trace;
    } cases[] = {
        {{}, Options::Action::run, default_port, nullptr},
        {{"--port", "sim"}, Options::Action::run, "sim", nullptr},
        {{"--port=sim", "--trace=t.vcd"}, Options::Action::run, "sim", "t.vcd"},
        {{"-p", "sim", "-t", "a b.vcd"}, Options::Action::run, "sim", "a b.vcd"},
        {{"--trace", "t.vcd", "--port", "/dev/ttyUSB0"}, Options::Action::run, "/dev/ttyUSB0", "t.vcd"},
        {{"--help"}, Options::Action::help, default_port, nullptr},
        {{"-h"}, Options::Action::help, default_port, nullptr},
        {{"--version"}, Options::Action::version, default_port, nullptr},
        // The port named last on its own, as terminal programs take it.
        {{"/dev/ttyUSB0"}, Options::Action::run, "/dev/ttyUSB0", nullptr},
        {{"--trace", "t.vcd", "sim"}, Options::Action::run, "sim", "t.vcd"},
        {{"sim", "--trace", "t.vcd"}, Options::Action::run, "sim", "t.vcd"},
        {{"--", "-odd-name"}, Options::Action::run, "-odd-name", nullptr},
        {{"--remove-stale-lock", "/dev/ttyUSB0"}, Options::Action::remove_stale_lock, "/dev/ttyUSB0", nullptr},
        {{"--port", "/dev/ttyUSB0", "--remove-stale-lock"}, Options::Action::remove_stale_lock, "/dev/ttyUSB0", nullptr},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.arguments);
        EXPECT_EQ(parsed.status, 0) << parsed.error;
        EXPECT_EQ(parsed.options.action, c.action);
        // Compared by content: parse() has redirected the pointer to its copy, so even the default
        // port no longer has default_port's address.
        EXPECT_STREQ(parsed.options.port, c.port);
        // A null in the table means that no trace was asked for, which has to come back as a null
        // pointer and not as an empty name.
        if (c.trace == nullptr) {
            EXPECT_EQ(parsed.options.trace, nullptr);
        } else {
            EXPECT_STREQ(parsed.options.trace, c.trace);
        }
    }
}

// A run that no input ends: no input at all, a count of cycles, or both.
TEST(Options, TakesNoInputAndACountOfCycles) {
    // A cycles value of 0 means that no count was given. It cannot be confused with a request,
    // because "--cycles 0" is refused below.
    const struct {
        std::vector<std::string> arguments;
        bool no_input;
        unsigned long cycles;
    } cases[] = {
        {{}, false, 0},
        {{"--no-input"}, true, 0},
        {{"--cycles", "3"}, false, 3},
        {{"--cycles=12", "--no-input"}, true, 12},
        {{"--cycles", "1000000000"}, false, 1'000'000'000},
        {{"--cycles", "1", "--cycles", "7"}, false, 7},  // the last one holds
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.arguments);
        EXPECT_EQ(parsed.status, 0) << parsed.error;
        EXPECT_EQ(parsed.options.no_input, c.no_input) << parsed.error;
        EXPECT_EQ(parsed.options.cycles, c.cycles) << parsed.error;
    }
    // Nothing but digits, from 1 to a billion.
    for (const char* count : {"0", "-1", "+3", " 3", "3 ", "3x", "0x10", "1000000001", "99999999999", ""}) {
        // The list tries both edges: 0 is one below the range and 1000000001 one above it.
        // 99999999999 does not even fit in a 32-bit unsigned long, so it must be refused on
        // platforms with either width.
        const Parsed parsed = parse({"--cycles", count});
        EXPECT_EQ(parsed.status, EX_USAGE) << count;
        // rfind with position 0 can match only at the very start, so this checks a prefix and
        // leaves the usage text that follows to the test of wrong use.
        EXPECT_EQ(parsed.error.rfind("option '--cycles' needs a whole number from 1 to 1000000000", 0), 0u)
            << parsed.error;
    }
}

// The check is a run of its own on the port named, with or without
// input, traced or not; it sends no cycle to count.
TEST(Options, TakesTheLineCheck) {
    const struct {
        std::vector<std::string> arguments;
        bool check;
        const char* port;
    } cases[] = {
        {{}, false, default_port},
        {{"--check-lines"}, true, default_port},
        {{"--check-lines", "--port", "/dev/ttyUSB0", "--no-input", "--status"}, true, "/dev/ttyUSB0"},
        {{"sim:loopback", "--check-lines", "--trace", "t.vcd"}, true, "sim:loopback"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.arguments);
        EXPECT_EQ(parsed.status, 0) << parsed.error;
        EXPECT_EQ(parsed.options.check_lines, c.check);
        EXPECT_STREQ(parsed.options.port, c.port);
        // The check is a flag beside the action, not an action of its own: code that looks only at
        // action sees an ordinary run and has to consult check_lines as well.
        EXPECT_EQ(parsed.options.action, Options::Action::run);
    }
}

// The status line: by default where a person watches (status_default.h),
// always with --status, never with --quiet.
TEST(Options, TakeStatusAndQuiet) {
    // With neither option both flags stay false, which keeps "nothing asked" apart from "--quiet";
    // both true is refused as wrong use.
    const struct {
        std::vector<std::string> arguments;
        bool status, quiet;
    } cases[] = {
        {{}, false, false},
        {{"--status"}, true, false},
        {{"--quiet"}, false, true},
        {{"-q", "sim"}, false, true},
        {{"sim", "--quiet", "--no-input"}, false, true},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.arguments);
        EXPECT_EQ(parsed.status, 0) << parsed.error;
        EXPECT_EQ(parsed.options.status, c.status) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.options.quiet, c.quiet) << ::testing::PrintToString(c.arguments);
    }
}

TEST(Options, RefusesWrongUseWithOneLineAndUsageStatus) {
    const struct {
        std::vector<std::string> arguments;
        const char* names;  // what the message must mention
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"--port"}, "--port"},
        {{"--trace"}, "--trace"},
        {{"-p"}, "-p"},
        {{"--port", "sim", "extra"}, "extra"},
        {{"--port="}, "the port name is empty"},
        {{"--trace", ""}, "the trace file name is empty"},
        {{"--help=yes"}, "option '--help' takes no value"},
        {{"--version=1"}, "option '--version' takes no value"},
        // Control characters are shown escaped, never raw.
        {{"--\x1b[2J"}, "unknown option '--\\e[2J'"},
        {{"sim", "x\nlinepattern: fake"}, "unexpected argument 'x\\nlinepattern: fake'"},
        {{"sim", "io"}, "unexpected argument 'io'"},  // the port is named once
        {{"--check-lines", "--cycles", "2"}, "option '--cycles' does not go with '--check-lines'"},
        {{"--check-lines=1"}, "option '--check-lines' takes no value"},
        // One shows the line, the other never: neither wins silently.
        {{"--status", "--quiet"}, "options '--status' and '--quiet' exclude each other"},
        {{"-q", "--status"}, "options '--status' and '--quiet' exclude each other"},
        // Never the default port's lock: only that of a port named.
        {{"--remove-stale-lock"}, "option '--remove-stale-lock' needs the port named"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.arguments);
        EXPECT_EQ(parsed.status, EX_USAGE) << c.names;
        EXPECT_NE(parsed.error.find(c.names), std::string::npos) << parsed.error;
        // The + 2 steps over "; " so that the comparison starts at "usage: " and runs to the end,
        // allowing nothing after the usage. Without the marker, npos + 2 wraps round to 1 and the
        // text from the second character on is compared instead.
        EXPECT_EQ(parsed.error.substr(parsed.error.find("; usage: ") + 2), usage_in_one_line()) << parsed.error;
        // The row with a line break in its argument matters here: the message has to show it as a
        // backslash and an n, or one argument could pass for a second message.
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << "one line: " << parsed.error;
        EXPECT_EQ(parsed.error.find('\x1b'), std::string::npos) << "no raw ESC: " << parsed.error;
    }
}

}  // namespace
}  // namespace linepattern
