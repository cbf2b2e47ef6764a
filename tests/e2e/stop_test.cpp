// SPDX-License-Identifier: MIT
// How the real program ends with redirected input, on the simulated port.
#include <gtest/gtest.h>
#include <sysexits.h>

#include "support/expected_frames.h"
#include "support/process.h"
#include "support/redirected_input_cases.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using testing::decode_frames;
using testing::Finished;
using testing::Launch;
using testing::parse_vcd;
using testing::read_file;
using testing::Running;
using testing::TemporaryFolder;

// Runs the program on the simulated port with different standard inputs and environments, then
// judges it from outside by exit status, output and trace. A test fills in a Launch and hands it
// to run_with, which adds the port and trace arguments, waits for the end and turns the trace into
// an Outcome. From there expect_cycles checks the frames against traced_cycles, while the TXD
// values show whether the break was still on when the run ended.
constexpr std::uint64_t ms = testing::trace_units_per_ms;

struct Outcome {
    Finished finished;
    std::vector<testing::DecodedFrame> frames;
    std::vector<char> txd;  // TXD's values in order, from x on
};

// The simulated port's trace: its pauses are the program's 0.1 s.
const testing::CycleShape traced_cycles{90 * ms, 150 * ms, false, true};

// Takes the Launch by value and replaces its arguments, so a caller's choices count only for input
// and environment. The trace is read after the wait and before the temporary folder goes out of
// scope; the Outcome keeps no path into it.
Outcome run_with(Launch launch) {
    TemporaryFolder folder;
    const std::string trace = folder.path("t.vcd");
    launch.arguments = {"--port", "sim", "--trace", trace};
    Outcome outcome;
    outcome.finished = Running(launch).wait(std::chrono::seconds(20));
    const auto vcd = parse_vcd(read_file(trace));
    // EXPECT, since gtest's ASSERT macros return void and cannot be used in a function that
    // returns an Outcome.
    EXPECT_TRUE(vcd.errors.empty()) << (vcd.errors.empty() ? "" : vcd.errors.front());
    outcome.frames = decode_frames(vcd, 20 * ms);
    // Without a TXD wire the list stays empty, so a test comparing it fails with a readable
    // difference instead of at() throwing.
    if (vcd.wires.count("TXD"))
        for (const auto& change : vcd.wires.at("TXD").changes) outcome.txd.push_back(change.second);
    return outcome;
}

// The cases every system shares (support/redirected_input_cases.h).
TEST(RedirectedInput, AnEscapeByteEndsItsCycleAndTheEndOfInputEndsAtOnce) {
    for (const testing::RedirectedInputCase& c : testing::redirected_input_cases()) {
        SCOPED_TRACE(c.name);
        Launch launch;
        launch.stdin_pipe = true;
        launch.stdin_bytes = c.input;
        const Outcome outcome = run_with(launch);
        EXPECT_EQ(outcome.finished.exit_status, 0) << outcome.finished.err;
        EXPECT_EQ(outcome.finished.err, "");
        testing::expect_cycles(outcome.frames, c.cycles, traced_cycles);
        // The LCR last written 0 after Escape; the end of input leaves the break.
        EXPECT_EQ(outcome.txd, c.break_released ? (std::vector<char>{'x', '0', '1'}) : (std::vector<char>{'x', '0'}));
    }
}

// Four kinds of input that hold no byte must all end alike: status 0, one cycle, and TXD going
// from x to 0 with no final 1.
TEST(RedirectedInput, TheEndOfInputEndsAfterOneCycleWithTheBreakHeld) {
    TemporaryFolder folder;
    const std::string empty = folder.path("empty");
    FILE* made = std::fopen(empty.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    Launch from_null;
    Launch from_empty_file;
    from_empty_file.stdin_path = empty;
    Launch from_empty_pipe;
    from_empty_pipe.stdin_pipe = true;
    Launch closed;  // standard input not open at all reads as empty
    closed.stdin_closed = true;
    for (const Launch& launch : {from_null, from_empty_file, from_empty_pipe, closed}) {
        const Outcome outcome = run_with(launch);
        EXPECT_EQ(outcome.finished.exit_status, 0) << outcome.finished.err;
        EXPECT_EQ(outcome.finished.err, "");
        testing::expect_cycles(outcome.frames, 1, traced_cycles);
        EXPECT_EQ(outcome.txd, (std::vector<char>{'x', '0'})) << "the break stays on";
    }
}

TEST(RedirectedInput, AFailedReadEndsWithAMessageAndAnErrorStatus) {
    TemporaryFolder folder;
    Launch launch;
    launch.stdin_path = folder.path("");  // a folder: reading it fails with EISDIR
    const Outcome outcome = run_with(launch);
    EXPECT_EQ(outcome.finished.exit_status, EX_IOERR);
    EXPECT_EQ(outcome.finished.err, "linepattern: standard input: read failed: Is a directory\n");
    testing::expect_cycles(outcome.frames, 1, traced_cycles);  // the read comes at the first stop test
}

TEST(No87, TheMessageAfterLeadingBlanksWithCrLf) {
    // Leading blanks go but trailing ones stay: "  hello" gives "hello" and CR LF, while "no
    // coprocessor here " keeps its last blank. With nothing left after the blanks, not even the
    // line end is written, just as when the variable is unset.
    const struct {
        std::vector<std::string> environment;
        std::string out;
    } cases[] = {
        {{"NO87=  hello"}, "hello\r\n"},
        {{"NO87=no coprocessor here "}, "no coprocessor here \r\n"},
        {{"NO87=   "}, ""},
        {{"NO87="}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        Launch launch;
        launch.environment = c.environment;
        const Outcome outcome = run_with(launch);
        EXPECT_EQ(outcome.finished.exit_status, 0);
        EXPECT_EQ(outcome.finished.out, c.out);
    }
}

}  // namespace
}  // namespace linepattern
