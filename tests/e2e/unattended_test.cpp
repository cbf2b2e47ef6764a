// SPDX-License-Identifier: MIT
// Runs nobody types into: a cycle count that ends the run as Escape does,
// no input at all (--no-input, or nohup's standard input, open for
// writing only), where only a signal or the count ends it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/expected_frames.h"
#include "support/process.h"
#include "support/redirected_input_cases.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using testing::Launch;
using testing::TemporaryFolder;

constexpr std::uint64_t ms = testing::trace_units_per_ms;
const testing::CycleShape traced_cycles{90 * ms, 150 * ms, false, true};

enum class Input { null_device, bytes, write_only };

Launch launch_of(const std::vector<std::string>& arguments, Input input, const std::string& bytes = "") {
    Launch launch;
    launch.arguments = arguments;
    launch.stdin_write_only = input == Input::write_only;
    if (input == Input::bytes) {
        launch.stdin_pipe = true;
        launch.stdin_bytes = bytes;
    }
    return launch;
}

std::string txd_of(const testing::Vcd& vcd) {
    std::string txd;
    for (const auto& change : vcd.wires.at("TXD").changes) txd += change.second;
    return txd;
}

TEST(Unattended, ACycleCountEndsTheRunAsEscapeDoesUnlessInputEndsItSooner) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        Input input;
        std::string bytes;
        std::size_t cycles;
        const char* txd;  // the break released, or held at the end of input
    } cases[] = {
        {"a byte a cycle", {"--cycles", "3"}, Input::bytes, "AAAAAA", 3, "x01"},
        {"without input", {"--cycles", "3", "--no-input"}, Input::null_device, "", 3, "x01"},
        {"nohup's input", {"--cycles=2"}, Input::write_only, "", 2, "x01"},
        {"Escape sooner", {"--cycles", "3"}, Input::bytes, "A\x1b", 2, "x01"},
        {"the end of input sooner", {"--cycles", "3"}, Input::null_device, "", 1, "x0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        std::vector<std::string> arguments = {"--port", "sim", "--trace", folder.path("t.vcd")};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const testing::Finished finished = testing::Running(launch_of(arguments, c.input, c.bytes)).wait();
        EXPECT_EQ(finished.exit_status, 0) << finished.err;
        EXPECT_EQ(finished.err, "");
        const auto vcd = testing::parse_vcd(testing::read_file(folder.path("t.vcd")));
        ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
        testing::expect_cycles(testing::decode_frames(vcd, 20 * ms), c.cycles, traced_cycles);
        EXPECT_EQ(txd_of(vcd), c.txd);
    }
}

// --status into a log (no terminal): a line at the start, one at the end,
// whatever ended the run, and nothing in between. The last line names
// what ended it, and the break as the end leaves it: the simulated port
// keeps a break the driver did not release.
TEST(Unattended, TheStatusInALogIsALineAtTheStartAndOneAtTheEnd) {
    const std::string start = "linepattern: sim: 0 cycles sent, 0:00:00, break on, device FCFF\n";
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        Input input;
        std::string bytes;
        const char* end;  // a pattern of the last line after "ended after "
    } cases[] = {
        // Twenty pauses of 0.1 s: two seconds and a little, or more on a
        // busy machine.
        {"--cycles", {"--no-input", "--cycles", "5"}, Input::null_device, "",
         "5 cycles, --cycles 5 reached, 0:00:0[2-9], break off, device FFCF"},
        {"the end of input", {}, Input::null_device, "", "1 cycle, end of input, 0:00:0[0-9], break on, device FFCF"},
        {"the byte 27", {}, Input::bytes, "A\x1b", "2 cycles, byte 27 read, 0:00:0[0-9], break off, device FFCF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"--port", "sim", "--status"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const testing::Finished finished = testing::Running(launch_of(arguments, c.input, c.bytes)).wait();
        EXPECT_EQ(finished.exit_status, 0);
        EXPECT_TRUE(std::regex_match(finished.err,
                                     std::regex(start + "linepattern: sim: ended after " + c.end + "\n")))
            << finished.err;
    }
}

// --status to a file, the run ended by SIGTERM: the last line names
// SIGTERM, the break still on as the simulated port keeps it.
TEST(Unattended, TheStatusOfARunEndedBySigtermNamesSigterm) {
    const std::string start = "linepattern: sim: 0 cycles sent, 0:00:00, break on, device FCFF\n";
    testing::Running run(launch_of({"--port", "sim", "--status"}, Input::write_only));
    ASSERT_TRUE(testing::wait_until([&] { return !testing::read_file(run.error_path()).empty(); }));
    run.send(SIGTERM);
    const testing::Finished finished = run.wait();
    EXPECT_EQ(finished.signal, SIGTERM);
    ASSERT_EQ(finished.err.substr(0, start.size()), start);
    const std::string end = finished.err.substr(start.size());
    EXPECT_TRUE(std::regex_match(end, std::regex("linepattern: sim: ended after [0-9]+ cycles?, SIGTERM, "
                                                 "0:00:[0-9][0-9], break on, device [0-9A-Fx]{4}\n")))
        << "one line naming the signal: " << end;
}

// /dev/null would end the run after one cycle, and nohup's input would
// fail to be read: without input the run goes on, cycle after cycle,
// until a signal ends it in order.
TEST(Unattended, WithoutInputOnlyASignalEndsTheRun) {
    TemporaryFolder folder;
    const std::string no_input = folder.path("no-input.vcd"), nohup = folder.path("nohup.vcd");
    testing::Running runs[] = {
        testing::Running(launch_of({"--port", "sim", "--trace", no_input, "--no-input"}, Input::null_device)),
        testing::Running(launch_of({"--port", "sim", "--trace", nohup}, Input::write_only)),
    };
    // Past the first stop test, and on: two cycles in each trace.
    for (const std::string& trace : {no_input, nohup}) {
        EXPECT_TRUE(testing::wait_until([&] { return testing::frames_so_far(trace) >= 8; })) << trace;
    }
    for (testing::Running& run : runs) {
        run.send(SIGTERM);
        const testing::Finished finished = run.wait();
        EXPECT_EQ(finished.err, "");
        EXPECT_EQ(finished.signal, SIGTERM) << "the death by the signal, after the orderly end";
    }
    for (const std::string& trace : {no_input, nohup}) {
        const auto vcd = testing::parse_vcd(testing::read_file(trace));
        ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
        EXPECT_GE(testing::decode_frames(vcd, 20 * ms).size(), 8u) << trace;
        EXPECT_EQ(txd_of(vcd).back(), '0') << "a signal leaves the break on";
    }
}

// The file keeps up with the run, half a second behind at most: a run
// killed without warning (SIGKILL, a power cut) after 3 s leaves over
// 2 s of it.
TEST(Unattended, ARunKilledWithoutWarningLeavesAllButItsLastMoments) {
    TemporaryFolder folder;
    const std::string trace = folder.path("t.vcd");
    testing::Running run(launch_of({"--port", "sim", "--trace", trace, "--no-input"}, Input::null_device));
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the run's length is what is tested
    run.send(SIGKILL);
    EXPECT_EQ(run.wait().signal, SIGKILL);
    const auto frames = testing::decode_frames(testing::parse_vcd(testing::read_file(trace)), 20 * ms);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_GE(frames.back().last_edge - frames.front().first_edge, 2000 * ms)
        << frames.size() << " frames, over less than 2 s";
}

}  // namespace
}  // namespace linepattern
