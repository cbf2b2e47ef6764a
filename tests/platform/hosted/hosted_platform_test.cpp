// SPDX-License-Identifier: MIT
// The hosted platform under the driver itself: what it hears of the
// cycle (a pause begins, a stop test begins) decides its sleeps, its
// count of cycles and the end of a --cycles run, whatever else it is
// asked in between.
#include "platform/hosted/hosted_platform.h"

#include <gtest/gtest.h>
#include <sysexits.h>

#include <deque>
#include <vector>

#include "driver/drive_cycle.h"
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

struct Outcome {
    int status = -1;
    std::vector<std::uint8_t> lcr_writes;
    std::size_t mcr_writes = 0;
    unsigned long cycles = 0;  // as the status line would show them
    EndCause cause;
    std::string last_line;  // the status line's last, to a log
};

// Start-up's last steps and the drive cycle, to the end of the run, with
// --status to a log.
Outcome run_driver(ScriptedSystem& system, RunLimits limits, VirtualTime& time, RecordingPort& port) {
    OrderlyEnd end(throw_exit);
    end.attach_port(&port);
    std::vector<std::string> lines;
    StatusLine status(port.name(), false, [] { return std::uint64_t{0}; },
                      [&lines](const std::string& line) { lines.push_back(line); });
    end.attach_status(&status);
    HostedPlatform platform(port, system, end, TimeOfDayService(time), limits, &status);
    Outcome run;
    try {
        stop_key_start_up(platform);
        drive_cycle(platform);
    } catch (const Exited& exited) {
        run.status = exited.status;
    }
    for (const auto& write : port.writes) {
        if (write.port == lcr_port) run.lcr_writes.push_back(write.value);
        run.mcr_writes += write.port == mcr_port;
    }
    run.cycles = platform.run_facts().cycles;
    run.cause = end.cause();
    if (!lines.empty()) run.last_line = lines.back();
    return run;
}

constexpr Keystroke key_a{'a', 0x1E};
constexpr Keystroke escape{27, 1};

// A count of cycles ends the run at that cycle's stop test as Escape
// does, the break released, and no key or byte is read there: a key
// waiting, or input left, stays where it is.
TEST(HostedPlatform, ACountOfCyclesEndsTheRunAtItsStopTestAsEscapeDoes) {
    const struct {
        const char* what;
        StandardInput input;
        bool no_input;
        unsigned long cycles;
        std::size_t keys_or_bytes_read;
    } cases[] = {
        {"the keyboard, keys waiting", StandardInput::console, false, 3, 2},
        {"redirected input, bytes left", StandardInput::not_a_device, false, 3, 2},
        {"--no-input", StandardInput::console, true, 2, 0},
        {"one cycle", StandardInput::console, false, 1, 0},
    };
    for (const auto& c : cases) {
        ScriptedSystem system;
        system.input = c.input;
        system.keys = {key_a, key_a, key_a, key_a};
        system.bytes = {'A', 'B', 'C', 'D'};
        VirtualTime time;
        RecordingPort port;
        const Outcome run = run_driver(system, RunLimits{c.no_input, c.cycles}, time, port);
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_EQ(run.lcr_writes, (std::vector<std::uint8_t>{64, 0})) << c.what << ": the break released";
        EXPECT_EQ(run.mcr_writes, c.cycles * 192) << c.what;
        EXPECT_EQ(run.cycles, c.cycles) << c.what;
        EXPECT_EQ(static_cast<std::size_t>(system.keys_taken + system.bytes_read), c.keys_or_bytes_read) << c.what;
        if (c.no_input) {
            EXPECT_EQ(system.keys_asked, 0) << c.what << ": no key is ever asked for";
        }
    }
}

// Without a count, only the driver's own key ends the run, and every
// cycle is counted at its stop test.
TEST(HostedPlatform, EachStopTestCountsACycleAndEscapeStillEndsTheRun) {
    ScriptedSystem system;
    system.keys = {key_a, key_a, key_a, key_a, escape};
    VirtualTime time;
    RecordingPort port;
    const Outcome run = run_driver(system, RunLimits{}, time, port);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.cycles, 5u);
    EXPECT_EQ(run.mcr_writes, 5u * 192);
    EXPECT_EQ(run.lcr_writes, (std::vector<std::uint8_t>{64, 0}));
    EXPECT_EQ(system.keys_taken, 5);
}

// A key other than Escape taken at a stop test brings the reminder that
// only Escape ends the run into the status line's next pauses; Escape
// itself, or a byte of redirected input, does not.
TEST(HostedPlatform, AKeyOtherThanEscapeBringsBackHowToEndTheRun) {
    const struct {
        const char* what;
        StandardInput input;
        std::deque<Keystroke> keys;
        bool reminded;
        const char* end;
    } cases[] = {
        {"a letter, then Escape", StandardInput::console, {key_a, escape}, true, "ended after 2 cycles"},
        {"Ctrl-C, then Escape", StandardInput::console, {{3, 0x2E}, escape}, true, "ended after 2 cycles"},
        {"Escape alone", StandardInput::console, {escape}, false, "ended after 1 cycle,"},
        {"bytes of redirected input", StandardInput::not_a_device, {}, false, "ended after 2 cycles"},
    };
    for (const auto& c : cases) {
        ScriptedSystem system;
        system.input = c.input;
        system.keys = c.keys;
        system.bytes = {'a', 27};
        VirtualTime time;
        RecordingPort port;
        OrderlyEnd end(throw_exit);
        end.attach_port(&port);
        std::vector<std::string> lines;
        // Each look at the clock a pause later than the last: every pause writes.
        std::uint64_t now = 0;
        StatusLine status(port.name(), true, [&now] { return now += 200'000'000; },
                          [&lines](const std::string& line) { lines.push_back(line); });
        end.attach_status(&status);
        HostedPlatform platform(port, system, end, TimeOfDayService(time), RunLimits{}, &status);
        try {
            stop_key_start_up(platform);
            drive_cycle(platform);
        } catch (const Exited&) {
        }
        bool reminded = false;
        for (const std::string& line : lines) reminded |= line.find("only Escape ends it") != std::string::npos;
        EXPECT_EQ(reminded, c.reminded) << c.what;
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_NE(lines.back().find(c.end), std::string::npos) << c.what << ": " << lines.back();
    }
}

// The clock sleeps once a pause, to the end the pause was begun with,
// and not at all anywhere else: four sleeps a cycle, each about 0.1 s.
TEST(HostedPlatform, TheClockSleepsOnceInEachPauseItIsToldOf) {
    ScriptedSystem system;
    VirtualTime time;
    RecordingPort port;
    const std::int64_t begun = time.ns;
    const Outcome run = run_driver(system, RunLimits{false, 2}, time, port);
    EXPECT_EQ(run.cycles, 2u);
    EXPECT_EQ(time.sleeps, 8);
    EXPECT_LE(time.longest_sleep, 110 * 1'000'000);
    const std::int64_t lasted = time.ns - begun;
    EXPECT_GE(lasted, 8 * 90 * 1'000'000LL);
    EXPECT_LE(lasted, 8 * 111 * 1'000'000LL);
}

// The one model of the lines: what the port is handed with each write is
// what the registers drive, and the status reads the same model.
TEST(HostedPlatform, HandsThePortTheLinesEachWriteDrives) {
    ScriptedSystem system;
    VirtualTime time;
    RecordingPort port;
    port.with_device = true;
    run_driver(system, RunLimits{false, 1}, time, port);
    ASSERT_EQ(port.writes.size(), 1u + 192 + 1);
    EXPECT_EQ(port.writes.front().lines.txd, Level::low);
    EXPECT_EQ(port.writes.front().lines.dtr, Level::unknown) << "the MCR not yet written";
    for (std::size_t i = 1; i + 1 < port.writes.size(); ++i) {
        const auto& write = port.writes[i];
        ASSERT_EQ(write.lines.dtr, (write.value & 1) ? Level::high : Level::low) << i;
        ASSERT_EQ(write.lines.rts, (write.value & 2) ? Level::high : Level::low) << i;
        ASSERT_EQ(write.lines.txd, Level::low) << i;
    }
    EXPECT_EQ(port.writes.back().lines.txd, Level::high) << "the break released";
    DeviceOutputs outputs;
    ASSERT_TRUE(port.device_outputs(outputs));
    EXPECT_EQ(outputs.known, 0xFFFF) << "the device followed the lines it was handed";
}

// The cause is noted where it is decided: the key or byte taken, the end
// of input, the count reached, the port's failure; and the last line
// names it, with the break as the port's end leaves it.
TEST(HostedPlatform, NotesWhatEndedTheRunAndTheLastLineSaysSo) {
    using Kind = EndCause::Kind;
    constexpr Keystroke escape_other_scan{27, 0};
    const struct {
        const char* what;
        StandardInput input;
        std::vector<Keystroke> keys;
        std::vector<std::uint8_t> bytes;
        unsigned long cycles;  // --cycles
        std::size_t unplug_at, fail_at;  // a write number, 0: none
        bool removal;          // the failing write is the port's going away
        bool releases_break;   // the port's close releases a break left on
        Kind kind;
        const char* end;       // what the last line says after the cycles
    } cases[] = {
        {"Escape", StandardInput::console, {key_a, escape}, {}, 0, 0, 0, false, true, Kind::escape_key,
         "2 cycles, Escape pressed, 0:00:00, break off"},
        {"character 27, any scan code", StandardInput::console, {escape_other_scan}, {}, 0, 0, 0, false, false,
         Kind::escape_key, "1 cycle, Escape pressed, 0:00:00, break off"},
        {"byte 27", StandardInput::not_a_device, {}, {'A', 'B', 27}, 0, 0, 0, false, false, Kind::byte_27,
         "3 cycles, byte 27 read, 0:00:00, break off"},
        {"end of input", StandardInput::not_a_device, {}, {'A'}, 0, 0, 0, false, false, Kind::end_of_input,
         "2 cycles, end of input, 0:00:00, break on"},
        {"end of input, a port whose close releases the break", StandardInput::not_a_device, {}, {}, 0, 0, 0, false,
         true, Kind::end_of_input, "1 cycle, end of input, 0:00:00, break released by the port's close"},
        {"--cycles", StandardInput::console, {key_a, key_a, key_a, escape}, {}, 3, 0, 0, false, false,
         Kind::cycles_reached, "3 cycles, --cycles 3 reached, 0:00:00, break off"},
        {"unplugged in a pause", StandardInput::console, {}, {}, 0, 250, 0, false, false, Kind::port_gone,
         "1 cycle, the port went away (unplugged?), 0:00:00, break on"},
        {"a write that finds the port gone", StandardInput::console, {}, {}, 0, 0, 250, true, false,
         Kind::port_gone, "1 cycle, the port went away (unplugged?), 0:00:00, break on"},
        {"a write that fails", StandardInput::console, {}, {}, 0, 0, 250, false, false, Kind::port_failed,
         "1 cycle, the port failed, 0:00:00, break on"},
    };
    for (const auto& c : cases) {
        ScriptedSystem system;
        system.input = c.input;
        system.keys.assign(c.keys.begin(), c.keys.end());
        system.bytes.assign(c.bytes.begin(), c.bytes.end());
        VirtualTime time;
        RecordingPort port;
        port.set_name("COM3");
        port.releases_break = c.releases_break;
        port.act_at = c.unplug_at;
        port.action = [&port] { port.unplugged = true; };
        port.fail_at = c.fail_at;
        if (c.removal) port.failure = port_removal(EX_IOERR, "COM3: the port went away (unplugged?)");
        const Outcome run = run_driver(system, RunLimits{false, c.cycles}, time, port);
        EXPECT_EQ(run.cause.kind, c.kind) << c.what;
        EXPECT_EQ(run.last_line, std::string("linepattern: COM3: ended after ") + c.end + "\n") << c.what;
    }
}

// A failing port ends the run at once, with the failure's own status and
// words, the port finished.
TEST(HostedPlatform, AFailingWriteEndsTheRunWithItsOwnStatus) {
    ScriptedSystem system;
    VirtualTime time;
    RecordingPort port;
    port.set_name("COM3");
    port.fail_at = 10;
    port.failure = port_failure(EX_UNAVAILABLE, "COM3: this adapter cannot hold TxD in break");
    const Outcome run = run_driver(system, RunLimits{}, time, port);
    EXPECT_EQ(run.status, EX_UNAVAILABLE);
    EXPECT_EQ(port.writes.size(), 9u);
    EXPECT_EQ(port.finishes, 1);
}

}  // namespace
}  // namespace linepattern
