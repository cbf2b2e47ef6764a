// SPDX-License-Identifier: MIT
// The real program on the simulated port, as a user runs it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sysexits.h>

#include <sstream>
#include <string>

#include "support/expected_frames.h"
#include "support/process.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using namespace std::chrono_literals;
using testing::decode_frames;
using testing::Finished;
using testing::Launch;
using testing::parse_vcd;
using testing::read_file;
using testing::Running;
using testing::TemporaryFolder;

constexpr std::uint64_t ms = testing::trace_units_per_ms;
using testing::frames_in_order;

bool tool_exists(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// One run, ended by SIGTERM while its third stop test waits for input:
// a byte of 0 at the first, none yet at the second, so two whole cycles.
TEST(SimulatedRun, ARunEndedBySignalLeavesAValidTraceOfWhatTheDeviceReceived) {
    TemporaryFolder folder;
    const std::string trace_path = folder.path("run.vcd");
    Launch launch;
    launch.arguments = {"--port", "sim", "--trace", trace_path};
    launch.stdin_pipe = true;
    launch.stdin_bytes = std::string(1, '\0');
    launch.stdin_left_open = true;
    Running run(launch);
    ASSERT_TRUE(testing::wait_until([&] { return testing::waits_for_input(run.pid()); }))
        << "the program did not reach its second stop test";
    run.send(SIGTERM);
    const Finished finished = run.wait();

    // It ends in order, then dies by the signal (a shell shows 143), with
    // no output.
    EXPECT_EQ(finished.signal, SIGTERM);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, "");

    // The trace decodes to the frames in order with their pauses, and the
    // device holds each frame after it.
    const auto vcd = parse_vcd(read_file(trace_path));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    const auto frames = decode_frames(vcd, 20 * ms);
    ASSERT_EQ(frames.size(), 8u) << "two whole cycles";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].bits, 16) << "frame " << i;
        EXPECT_EQ(frames[i].value, frames_in_order[i % 4]) << "frame " << i;
        EXPECT_EQ(frames[i].outputs_known, 0xFFFF) << "frame " << i;
        EXPECT_EQ(frames[i].outputs, frames_in_order[i % 4]) << "the device holds the frame";
        if (i + 1 == frames.size()) break;
        const std::uint64_t gap = frames[i + 1].first_edge - frames[i].last_edge;
        EXPECT_GE(gap, 90 * ms) << "after frame " << i;
        EXPECT_LE(gap, 120 * ms) << "after frame " << i;
    }

    // The break is on before the first bit and stays on.
    const auto& txd = vcd.wires.at("TXD").changes;
    ASSERT_EQ(txd.size(), 2u) << "x, then the break for the whole run";
    EXPECT_EQ(txd[1].second, '0');
    const auto& dtr = vcd.wires.at("DTR").changes;
    ASSERT_GE(dtr.size(), 2u);
    EXPECT_LT(txd[1].first, dtr[1].first) << "the break comes before DTR is first written";

    // GTKWave's tools and sigrok take it.
    if (tool_exists("vcd2fst")) {
        const std::string fst = folder.path("run.fst");
        EXPECT_EQ(std::system(("vcd2fst -v '" + trace_path + "' -f '" + fst + "' >/dev/null 2>&1").c_str()), 0);
        EXPECT_GT(read_file(fst).size(), 0u);
    } else {
        ADD_FAILURE() << "vcd2fst (gtkwave) is not installed";
    }
    if (tool_exists("sigrok-cli")) {
        // libsigrok makes a sample per time unit; downsampling to 1 µs keeps
        // the pulses and the run short.
        const std::string command = "sigrok-cli -I vcd:downsample=1000 -i '" + trace_path +
                                    "' -O bits -C DTR 2>&1 | head -c 100000";
        const std::string output = testing::shell_output(command);
        EXPECT_NE(output.find("DTR"), std::string::npos) << output.substr(0, 500);
        EXPECT_NE(output.find('1'), std::string::npos) << output.substr(0, 500);
    } else {
        ADD_FAILURE() << "sigrok-cli is not installed";
    }
}

// --list-ports into a file or a pipe (no terminal) keeps its heading,
// as the manual promises scripts: the first line names the columns, and
// every other line starts with a port. (It reads sysfs only.)
TEST(CommandLine, TheListOfPortsToAFileKeepsItsHeading) {
    Finished list = Running(Launch{{"--list-ports"}}).wait();
    EXPECT_EQ(list.exit_status, 0);
    if (list.out.empty()) {
        EXPECT_EQ(list.err, "linepattern: no serial ports found\n");
        return;
    }
    EXPECT_EQ(list.out.rfind("PORT ", 0), 0u) << list.out;
    std::istringstream lines(list.out.substr(list.out.find('\n') + 1));
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("/dev/", 0), 0u) << line;
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    Finished help = Running(Launch{{"--help"}}).wait();
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("--port PORT"), std::string::npos);
    EXPECT_NE(help.out.find("--trace FILE"), std::string::npos);
    Finished version = Running(Launch{{"--version"}}).wait();
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out.rfind("linepattern ", 0), 0u) << version.out;
    // The trace's header names the same version.
    const std::string name = version.out.substr(0, version.out.find('\n'));
    Launch traced{{"--port", "sim", "--trace", "-", "--cycles", "1", "--no-input"}};
    const std::string trace = Running(traced).wait().out;
    EXPECT_EQ(trace.substr(0, trace.find('\n')), "$version " + name + " $end");
    // The licence, as GNU tools name theirs.
    EXPECT_NE(version.out.find("\nCopyright (c) 2026 The linepattern authors\nLicense MIT: "), std::string::npos)
        << version.out;
}

TEST(CommandLine, WrongUseGivesOneLineAndUsageStatus) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--bogus"}, {"--port"}, {"--port", "sim", "stray"}}) {
        Finished finished = Running(Launch{arguments}).wait();
        EXPECT_EQ(finished.exit_status, EX_USAGE);
        EXPECT_EQ(finished.out, "");
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
        EXPECT_EQ(finished.err.rfind("linepattern: ", 0), 0u) << finished.err;
    }
}

TEST(CommandLine, ATraceThatCannotBeWrittenStopsTheRunBeforeItStarts) {
    TemporaryFolder folder;
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder.path("missing/run.vcd"), "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (const auto& c : cases) {
        Finished finished = Running(Launch{{"--port", "sim", "--trace", c.path}}).wait(10s);
        EXPECT_EQ(finished.exit_status, EX_CANTCREAT) << c.path;
        EXPECT_NE(finished.err.find(c.path), std::string::npos) << finished.err;
        EXPECT_NE(finished.err.find(c.reason), std::string::npos) << finished.err;
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
    }
}

}  // namespace
}  // namespace linepattern
