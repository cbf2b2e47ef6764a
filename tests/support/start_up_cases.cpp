// SPDX-License-Identifier: MIT
#include "support/start_up_cases.h"

#include <gtest/gtest.h>
#include <sysexits.h>

#include <fstream>

#include "support/expected_frames.h"
#include "support/vcd_reader.h"

namespace linepattern::testing {

namespace {

const std::string refused_input = "AB\x1b";

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

const std::vector<StartUpCase>& start_up_cases() {
    using Input = StartUpCase::Input;
    static const std::vector<StartUpCase> cases = {
        // The trace would destroy the input, or the program read its own trace.
        {"trace_is_input", true, true, {"--port", "sim", "--trace", "{trace}"}, "input.txt", Input::the_trace,
         EX_USAGE, "trace {trace}: is standard input; name another file", 0},
        // The port itself as the trace: the trace would go into the port.
        {"trace_is_the_port", true, false, {"--port", "{port}", "--trace", "{port}"}, "unused", Input::empty_pipe,
         EX_USAGE, "trace {port}: is the port; name another file", 0},
        // Not open at all: read as empty, one cycle, the break held.
        {"input_closed", true, true, {"--port", "sim", "--trace", "{trace}"}, "t.vcd", Input::closed, 0, "", 4},
        // A name in any script, written as named.
        {"greek_trace_name", true, true, {"--port", "sim", "--trace", "{trace}"},
         "\xce\xb4\xce\xbf\xce\xba\xce\xb9\xce\xbc\xce\xae.vcd", Input::empty_pipe, 0, "", 4},
        // Windows takes these for devices, whatever their extension.
        {"trace_named_nul", false, true, {"--port", "sim", "--trace", "{trace}"}, "nul.vcd", Input::empty_pipe,
         EX_USAGE, "trace {trace}: names a device, not a file, on Windows; name another file", 0},
        {"trace_named_com5", false, true, {"--port", "sim", "--trace", "{trace}"}, "com5.vcd", Input::empty_pipe,
         EX_USAGE, "trace {trace}: names a device, not a file, on Windows; name another file", 0},
        {"trace_named_lpt1", false, true, {"--port", "sim", "--trace", "{trace}"}, "LPT1.txt", Input::empty_pipe,
         EX_USAGE, "trace {trace}: names a device, not a file, on Windows; name another file", 0},
        // And with the colon that may follow a device's name.
        {"trace_named_com5_colon", false, true, {"--port", "sim", "--trace", "{trace}"}, "COM5:", Input::empty_pipe,
         EX_USAGE, "trace {trace}: names a device, not a file, on Windows; name another file", 0},
        // "-" is standard output, and the trace all it holds: the NO87
        // message goes to standard error then.
        {"trace_to_standard_output", true, true, {"--port", "sim", "--trace", "-"}, "-", Input::empty_pipe, 0, "", 4},
        {"no87_beside_a_trace_on_output", true, true, {"--port", "sim", "--trace", "-"}, "-", Input::empty_pipe, 0,
         "", 4, StartUpCase::Output::own_file, "  no coprocessor"},
        // Standard output is standard error's file: the messages would land
        // in the trace.
        {"trace_to_output_that_is_error", true, true, {"--port", "sim", "--trace", "-"}, "-", Input::empty_pipe,
         EX_USAGE, "trace standard output: is standard error; name another file", 0,
         StartUpCase::Output::standard_error},
        // A terminal given as the port: refused before anything of it changes.
        {"port_without_modem_lines", true, true, {"--port", "{port}", "--trace", "{trace}"}, "t.vcd",
         Input::empty_pipe, EX_UNAVAILABLE, "{port}: not a serial port with modem-control lines", 0},
    };
    return cases;
}

std::string with_names(const std::string& text, const std::string& trace, const std::string& port) {
    std::string out = text;
    replace_all(out, "{trace}", trace);
    replace_all(out, "{port}", port);
    return out;
}

void check_start_up_case(const StartUpCase& c, const TemporaryFolder& folder, const std::string& port, Launch launch) {
    SCOPED_TRACE(c.name);
    const bool on_output = std::string(c.trace_name) == "-";
    const std::string trace = on_output ? "-" : folder.path(c.trace_name);
    launch.output_to_error = c.output == StartUpCase::Output::standard_error;
    if (c.no87 != nullptr) launch.environment.push_back(std::string("NO87=") + c.no87);
    for (const std::string& argument : c.arguments) launch.arguments.push_back(with_names(argument, trace, port));
    switch (c.input) {
        case StartUpCase::Input::empty_pipe:
            launch.stdin_pipe = true;
            break;
        case StartUpCase::Input::the_trace:
            std::ofstream(trace, std::ios::binary) << refused_input;
            launch.stdin_path = trace;
            break;
        case StartUpCase::Input::closed:
            launch.stdin_closed = true;
            break;
    }
    const Finished finished = Running(launch).wait(std::chrono::seconds(120));
    EXPECT_EQ(finished.exit_status, c.status) << finished.err;
    if (c.no87 != nullptr) {
        // The NO87 message, whole, where it cannot spoil the trace.
        EXPECT_EQ(finished.err, "no coprocessor\r\n");
    } else if (c.message.empty()) {
        EXPECT_EQ(finished.err, "");
    } else {
        // The system's reason may follow, on the same line.
        const std::string message = "linepattern: " + with_names(c.message, trace, port);
        EXPECT_EQ(finished.err.substr(0, message.size()), message);
        EXPECT_EQ(finished.err.find('\n'), finished.err.size() - 1) << "one line: " << finished.err;
    }
    if (c.input == StartUpCase::Input::the_trace) {
        EXPECT_TRUE(read_file(trace) == refused_input) << "the input untouched";
    }
    if (c.frames == 0) return;
    const auto vcd = parse_vcd(on_output ? finished.out : read_file(trace));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    const auto frames = decode_frames(vcd, 20 * trace_units_per_ms);
    ASSERT_EQ(frames.size(), c.frames);
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].value, frames_in_order[i % 4]) << i;
    EXPECT_EQ(vcd.wires.at("TXD").value_at(vcd.last_time), '0') << "the break stays on at the end of input";
}

}  // namespace linepattern::testing
