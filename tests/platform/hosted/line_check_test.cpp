// SPDX-License-Identifier: MIT
// The line check over the hosted platform, on a recording port whose
// inputs a test scripts, with a virtual clock: the states it holds, in
// order and for how long, the results a table of wirings gives, and its
// ends, each as a run's.
#include "platform/hosted/line_check.h"

#include <gtest/gtest.h>
#include <sysexits.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/stop_key.h"
#include "platform/hosted/orderly_end.h"
#include "platform/hosted/scripted_system.h"
#include "platform/hosted/thrown_exit.h"
#include "platform/hosted/virtual_time.h"
#include "support/recording_port.h"

namespace linepattern {
namespace {

using testing::RecordingPort;
using testing::ScriptedSystem;
using testing::VirtualTime;

using testing::Exited;
using testing::throw_exit;

constexpr std::uint64_t half_a_second = 500'000'000;

// What the check came to: its samples if it went through, its exit if it
// ended, the status line's lines into a log, and when it ended.
struct Outcome {
    bool done = false;
    std::vector<CheckSample> samples;
    int status = -1;
    EndCause cause;
    std::vector<std::string> status_lines;
    std::uint64_t ended_at = 0;
    LineLevels lines_at_end;
};

Outcome run_check(ScriptedSystem& system, RecordingPort& port, VirtualTime& time) {
    OrderlyEnd end(throw_exit);
    end.attach_port(&port);
    Outcome outcome;
    StatusLine status(port.name(), false, [] { return std::uint64_t{0}; },
                      [&outcome](const std::string& line) { outcome.status_lines.push_back(line); });
    end.attach_status(&status);
    port.clock = [&time] { return time.monotonic_ns(); };
    HostedPlatform platform(port, system, end, TimeOfDayService(time), {}, &status);
    CheckClosing closing(platform);
    end.attach_closing_writes(&closing);
    try {
        stop_key_start_up(platform);
        outcome.samples = run_line_check(platform);
        outcome.done = true;
        end.write_last_status_line();
    } catch (const Exited& exited) {
        outcome.status = exited.status;
    }
    outcome.ended_at = time.monotonic_ns();
    outcome.cause = end.cause();
    if (!port.writes.empty()) outcome.lines_at_end = port.writes.back().lines;
    return outcome;
}

// DSR and DCD wired to DTR, CTS to RTS.
std::uint8_t loopback_plug(const LineLevels& lines) {
    std::uint8_t inputs = 0;
    if (lines.dtr == Level::high) inputs |= input_dsr | input_dcd;
    if (lines.rts == Level::high) inputs |= input_cts;
    return inputs;
}

int asserted(const LineLevels& lines) {
    return (lines.dtr == Level::high) + (lines.rts == Level::high) + (lines.txd == Level::low);
}

// One line changes at a time, each output alone on (TxD: in break) for
// at least half a second and off again for as long, DTR, RTS, TxD, the
// whole of it twice; the first two writes put every line off from
// whatever it was.
TEST(LineCheck, HoldsEachOutputAloneInTurnTwiceEachStateHalfASecondAtLeast) {
    ScriptedSystem system;
    RecordingPort port;
    port.inputs = loopback_plug;
    VirtualTime time;
    const Outcome check = run_check(system, port, time);
    ASSERT_TRUE(check.done) << "status " << check.status;

    ASSERT_GE(port.writes.size(), 2u);
    const LineLevels off{Level::high, Level::low, Level::low};
    const auto same = [](const LineLevels& a, const LineLevels& b) {
        return a.txd == b.txd && a.dtr == b.dtr && a.rts == b.rts;
    };
    EXPECT_TRUE(same(port.writes[1].lines, off)) << "every line off first";
    struct Change {
        std::string line;
        bool on;
        std::uint64_t at;
    };
    std::vector<Change> changes;
    for (std::size_t i = 2; i < port.writes.size(); ++i) {
        const LineLevels& before = port.writes[i - 1].lines;
        const LineLevels& after = port.writes[i].lines;
        EXPECT_LE(asserted(after), 1) << "write " << i << ": one output on at a time";
        const int changed = (before.dtr != after.dtr) + (before.rts != after.rts) + (before.txd != after.txd);
        ASSERT_LE(changed, 1) << "write " << i << ": one line changes at a time";
        if (before.dtr != after.dtr) changes.push_back({"DTR", after.dtr == Level::high, port.writes[i].at});
        if (before.rts != after.rts) changes.push_back({"RTS", after.rts == Level::high, port.writes[i].at});
        if (before.txd != after.txd) changes.push_back({"TxD", after.txd == Level::low, port.writes[i].at});
    }
    std::vector<std::string> order;
    for (const Change& change : changes) order.push_back(change.line + (change.on ? " on" : " off"));
    const std::vector<std::string> round = {"DTR on", "DTR off", "RTS on", "RTS off", "TxD on", "TxD off"};
    std::vector<std::string> expected = round;
    expected.insert(expected.end(), round.begin(), round.end());
    EXPECT_EQ(order, expected);

    std::uint64_t last = port.writes[1].at;
    for (const Change& change : changes) {
        EXPECT_GE(change.at - last, half_a_second) << change.line << (change.on ? " on" : " off");
        last = change.at;
    }
    EXPECT_GE(check.ended_at - last, half_a_second) << "the last state is held too";
    EXPECT_TRUE(same(check.lines_at_end, off)) << "the end leaves every line off";
    EXPECT_EQ(check.samples.size(), 13u);
    EXPECT_EQ(port.input_reads, 13) << "the inputs read once a state";
}

// The results from what the inputs did: an input follows an output only
// if it was on exactly while that output was on, every time.
TEST(LineCheck, NamesTheInputsThatFollowedEachOutputEveryTime) {
    using Inputs = std::function<std::uint8_t(const LineLevels&)>;
    // A line that follows RTS only the first time it is asked.
    const auto once = [] {
        auto reads = std::make_shared<int>(0);
        return Inputs([reads](const LineLevels& lines) -> std::uint8_t {
            const bool on = lines.rts == Level::high;
            if (on) ++*reads;
            return on && *reads == 1 ? input_cts : 0;
        });
    };
    const struct {
        const char* what;
        Inputs inputs;
        const char* results;
    } cases[] = {
        {"a loopback plug", loopback_plug,
         "DTR: followed by DSR, DCD\nRTS: followed by CTS\nTxD: followed by no input line\n"},
        {"nothing wired", [](const LineLevels&) -> std::uint8_t { return 0; },
         "DTR: followed by no input line\nRTS: followed by no input line\nTxD: followed by no input line\n"},
        {"DSR stuck on", [](const LineLevels& lines) -> std::uint8_t { return input_dsr | loopback_plug(lines); },
         "DTR: followed by DCD\nRTS: followed by CTS\nTxD: followed by no input line\n"},
        {"CTS follows RTS once only", once(),
         "DTR: followed by no input line\nRTS: followed by no input line\nTxD: followed by no input line\n"},
        {"RI on the break", [](const LineLevels& lines) -> std::uint8_t { return lines.txd == Level::low ? input_ri : 0; },
         "DTR: followed by no input line\nRTS: followed by no input line\nTxD: followed by RI\n"},
        {"RI alone, on RTS", [](const LineLevels& lines) -> std::uint8_t { return lines.rts == Level::high ? input_ri : 0; },
         "DTR: followed by no input line\nRTS: followed by RI\nTxD: followed by no input line\n"},
        {"DSR the inverse of DTR", [](const LineLevels& lines) -> std::uint8_t { return lines.dtr == Level::high ? 0 : input_dsr; },
         "DTR: followed by no input line\nRTS: followed by no input line\nTxD: followed by no input line\n"},
        {"DCD on either DTR or RTS",
         [](const LineLevels& lines) -> std::uint8_t {
             return lines.dtr == Level::high || lines.rts == Level::high ? input_dcd : 0;
         },
         "DTR: followed by no input line\nRTS: followed by no input line\nTxD: followed by no input line\n"},
        {"a port without inputs", nullptr,
         "DTR: followed by no input line\nRTS: followed by no input line\nTxD: followed by no input line\n"},
    };
    for (const auto& c : cases) {
        ScriptedSystem system;
        RecordingPort port;
        port.inputs = c.inputs;
        VirtualTime time;
        const Outcome check = run_check(system, port, time);
        ASSERT_TRUE(check.done) << c.what;
        EXPECT_EQ(check_results(check.samples), c.results) << c.what;
    }
}

// A line a state into a log, each naming the state and the inputs read
// in it, then the end; a port without inputs names none.
TEST(LineCheck, TheStatusLineNamesEachStateAndItsInputs) {
    for (const bool with_inputs : {true, false}) {
        ScriptedSystem system;
        RecordingPort port;
        port.set_name("COM5");
        if (with_inputs) port.inputs = loopback_plug;
        VirtualTime time;
        const Outcome check = run_check(system, port, time);
        ASSERT_EQ(check.status_lines.size(), 14u);
        const std::string inputs = with_inputs ? ", inputs DSR, DCD" : "";
        EXPECT_EQ(check.status_lines[0].rfind(std::string("linepattern: COM5: checking: every line off") +
                                                  (with_inputs ? ", inputs none" : "") + ", 0:00:0", 0), 0u)
            << check.status_lines[0];
        EXPECT_EQ(check.status_lines[1].rfind("linepattern: COM5: checking DTR: on (1 of 2)" + inputs + ", 0:00:0", 0), 0u)
            << check.status_lines[1];
        EXPECT_EQ(check.status_lines[11].rfind("linepattern: COM5: checking TxD: break on (2 of 2)", 0), 0u)
            << check.status_lines[11];
        EXPECT_EQ(check.status_lines[13].rfind("linepattern: COM5: check done, 0:00:", 0), 0u) << check.status_lines[13];
        EXPECT_NE(check.status_lines[13].find(", break off"), std::string::npos) << check.status_lines[13];
    }
}

constexpr Keystroke key_a{'a', 0x1E};
constexpr Keystroke escape{27, 1};

// Escape, a byte 27 and the end of input end the check as they end a run,
// with status 0, but at once: every line off, the break released, the
// status line's last line naming the cause; no results.
TEST(LineCheck, EndsEarlyAsARunEndsWithEveryLineOff) {
    const struct {
        const char* what;
        StandardInput input;
        std::vector<std::uint8_t> bytes;
        EndCause::Kind cause;
        const char* cause_text;
        std::size_t states_sampled;
    } cases[] = {
        {"Escape in the break", StandardInput::console, {}, EndCause::Kind::escape_key, "Escape pressed", 5},
        {"Escape at once", StandardInput::console, {}, EndCause::Kind::escape_key, "Escape pressed", 0},
        {"a byte 27", StandardInput::not_a_device, {'A', 'B', 27}, EndCause::Kind::byte_27, "byte 27 read", 3},
        {"the end of input", StandardInput::not_a_device, {'A'}, EndCause::Kind::end_of_input, "end of input", 2},
        {"input empty, as /dev/null", StandardInput::not_a_device, {}, EndCause::Kind::end_of_input, "end of input", 1},
    };
    for (const auto& c : cases) {
        ScriptedSystem system;
        system.input = c.input;
        system.bytes = {c.bytes.begin(), c.bytes.end()};
        RecordingPort port;
        port.inputs = loopback_plug;
        // Keys typed as the break goes on (the first state's two writes,
        // then one a state): a key ignored, then Escape.
        if (c.input == StandardInput::console) {
            port.act_at = c.states_sampled == 0 ? 2 : 7;
            port.action = [&system] { system.keys = {key_a, escape}; };
        }
        VirtualTime time;
        const Outcome check = run_check(system, port, time);
        EXPECT_FALSE(check.done) << c.what;
        EXPECT_EQ(check.status, 0) << c.what;
        EXPECT_EQ(check.cause.kind, c.cause) << c.what;
        EXPECT_EQ(port.input_reads, static_cast<int>(c.states_sampled)) << c.what;
        EXPECT_EQ(check.lines_at_end.txd, Level::high) << c.what << ": the break released";
        EXPECT_EQ(check.lines_at_end.dtr, Level::low) << c.what;
        EXPECT_EQ(check.lines_at_end.rts, Level::low) << c.what;
        ASSERT_FALSE(check.status_lines.empty()) << c.what;
        const std::string& last = check.status_lines.back();
        EXPECT_NE(last.find(std::string(": check ended early, ") + c.cause_text + ", "), std::string::npos) << last;
        EXPECT_NE(last.find(", break off"), std::string::npos) << last;
    }
}

// A port that fails in the check ends it with its message and status;
// nothing more is written to it.
TEST(LineCheck, APortThatFailsEndsTheCheckWithItsStatus) {
    ScriptedSystem system;
    RecordingPort port;
    port.inputs = loopback_plug;
    port.fail_at = 4;
    VirtualTime time;
    const Outcome check = run_check(system, port, time);
    EXPECT_FALSE(check.done);
    EXPECT_EQ(check.status, EX_IOERR);
    EXPECT_EQ(check.cause.kind, EndCause::Kind::port_failed);
    EXPECT_EQ(port.writes.size(), 3u) << "no closing writes to a port that failed";
}

}  // namespace
}  // namespace linepattern
