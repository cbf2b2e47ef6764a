// SPDX-License-Identifier: MIT
#include "ports/trace/tracing_port.h"

#include <gtest/gtest.h>
#include <sysexits.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "driver/drive_cycle.h"
#include "ports/sim/sim_port.h"
#include "support/expected_frames.h"
#include "support/process.h"
#include "support/recording_port.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using testing::parse_vcd;
using testing::read_file;
using testing::TemporaryFolder;

using testing::RecordingPort;
using testing::RegisterWriter;

// A clock of the test's own: 1 µs per look, from an absolute 5 s.
std::uint64_t clock_now = 0;
// The clock moves on before it answers, so no two looks share a time: set to 5'000'000'000, the
// first look gives 5'000'001'000. The count outlives a test, so one that checks times sets it
// before opening the trace.
std::uint64_t fake_monotonic() { return clock_now += 1000; }
timespec fake_wall() { return timespec{1'800'000'000, 0}; }
// Both readings are fixed by the test, so the times expected below are exact numbers and not
// ranges.
constexpr TraceClock fake_clock{fake_monotonic, fake_wall};

TEST(TracingPort, PassesEveryWriteOnAndTracesTheLinesInItsOwnTime) {
    TemporaryFolder folder;
    clock_now = 5'000'000'000;
    auto inner = std::make_unique<RecordingPort>();
    // The tracing port takes over ownership on the next line; this reference stays good only as
    // long as `traced` lives.
    RecordingPort& recording = *inner;
    TracingPort traced(std::move(inner), fake_clock);
    ASSERT_EQ(traced.open(folder.path("t.vcd").c_str()), 0);
    // Opening takes exactly one look at the clock, the first after the reset, hence 5 s and 1 µs.
    EXPECT_EQ(traced.start_ns(), 5'000'001'000u) << "time 0 is the moment it was opened";
    RegisterWriter platform{traced};
    port_address = initial_port_address;
    write_line_control(platform, lcr_break_on);
    for (const PatternFrame& frame : frame_table) send_frame(platform, frame);
    EXPECT_EQ(platform.failures, 0u);
    const auto& log = recording.writes;
    // One write for the break, then 48 for each of the four frames: sixteen bits of three writes
    // each, 193 in all.
    ASSERT_EQ(log.size(), 1u + 4 * 48);
    EXPECT_EQ(log.front().port, 0x3FB);
    EXPECT_EQ(log.front().value, 0x40);
    EXPECT_EQ(log.front().lines.txd, Level::low) << "the lines are passed on as they were handed over";
    EXPECT_EQ(log.back().lines.dtr, Level::high);
    EXPECT_FALSE(traced.finish().failed());
    EXPECT_FALSE(traced.finish().failed()) << "a second finish changes nothing";
    // The count is still one after two calls, so the second finish stops at the trace and does not
    // reach the wrapped port.
    EXPECT_EQ(recording.finishes, 1) << "the port it wraps finishes too, once";

    const auto vcd = parse_vcd(read_file(folder.path("t.vcd")));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    EXPECT_EQ(vcd.order, (std::vector<std::string>{"TXD", "DTR", "RTS"})) << "this port models no device";
    // Entry 0 is the unknown level at time 0. The break is the first write and takes the second
    // look, 5'000'002'000, which lies 1000 ns after the start.
    EXPECT_EQ(vcd.wires.at("TXD").changes[1], std::make_pair(std::uint64_t{1000}, '0'));
    // The 193 writes fall at 1000 to 193'000 and the first finish at 194'000. A second finish that
    // looked at the clock and wrote again would move this end.
    EXPECT_EQ(vcd.last_time, 1000u * (log.size() + 1)) << "a look per write, one at the end";
    const auto frames = testing::decode_frames(vcd, 0);
    ASSERT_EQ(frames.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(frames[i].value, testing::frames_in_order[i]);
}

// In a pause the file is written out once it is half a second behind,
// and not before: a viewer sees the run as it goes, at no cost to the bits.
TEST(TracingPort, InAPauseTheFileIsWrittenOutOnceHalfASecondBehind) {
    TemporaryFolder folder;
    clock_now = 5'000'000'000;
    TracingPort traced(std::make_unique<RecordingPort>(), fake_clock);
    ASSERT_EQ(traced.open(folder.path("t.vcd").c_str()), 0);
    // The header is in the file as soon as it is open, so its size is the mark for nothing more
    // having been written.
    const std::size_t header = read_file(folder.path("t.vcd")).size();
    RegisterWriter platform{traced};
    port_address = initial_port_address;
    write_line_control(platform, lcr_break_on);
    send_frame(platform, frame_table[0]);
    // The break and one frame are 49 writes, about 49 µs on this clock, far short of the half
    // second.
    EXPECT_FALSE(traced.idle().failed());
    EXPECT_EQ(read_file(folder.path("t.vcd")).size(), header) << "less than half a second behind: kept";
    // A jump of the whole half second comes on top of the looks already taken, so the next pause
    // is past the limit however many there were.
    clock_now += 500'000'000;
    EXPECT_FALSE(traced.idle().failed());
    // The file is read while the trace is still open: what a pause writes out must already parse
    // as far as the whole first frame.
    const auto vcd = parse_vcd(read_file(folder.path("t.vcd")));
    const auto frames = testing::decode_frames(vcd, 0);
    ASSERT_EQ(frames.size(), 1u) << "the first frame is in the file";
    EXPECT_EQ(frames[0].value, testing::frames_in_order[0]);
    send_frame(platform, frame_table[1]);
    // The wait is counted afresh from the last writing out, and the second frame has added only
    // some 48 µs.
    EXPECT_FALSE(traced.idle().failed());
    EXPECT_EQ(testing::decode_frames(parse_vcd(read_file(folder.path("t.vcd"))), 0).size(), 1u)
        << "written out a moment ago: the second frame is kept";
    EXPECT_FALSE(traced.finish().failed());
    EXPECT_EQ(platform.failures, 0u);
}

TEST(TracingPort, ShowsTheDeviceWhereThePortModelsOne) {
    TemporaryFolder folder;
    // No clock is handed over here, so this test checks levels and leaves times alone.
    PortOpening opening = open_traced(std::make_unique<SimPort>(), folder.path("t.vcd").c_str());
    ASSERT_NE(opening.port, nullptr) << opening.message;
    RegisterWriter platform{*opening.port};
    port_address = initial_port_address;
    // Two different frames, so that the outputs must follow the second: Q14 is 1 and Q0 is 0 in
    // 0xFF00, the other way round in 0xA5C3.
    send_frame(platform, PatternFrame{0xFF00});
    send_frame(platform, PatternFrame{0xA5C3});
    DeviceOutputs outputs;
    // The question goes to the tracing port, which must hand on the answer of the port it wraps.
    ASSERT_TRUE(opening.port->device_outputs(outputs));
    EXPECT_EQ(outputs.values, 0xA5C3);
    ASSERT_FALSE(opening.port->finish().failed());
    const auto vcd = parse_vcd(read_file(folder.path("t.vcd")));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    // Three lines and sixteen outputs.
    ASSERT_EQ(vcd.order.size(), 19u);
    EXPECT_EQ(vcd.wires.at("Q15").value_at(vcd.last_time), '1');
    EXPECT_EQ(vcd.wires.at("Q14").value_at(vcd.last_time), '0');
    EXPECT_EQ(vcd.wires.at("Q0").value_at(vcd.last_time), '1');
}

// The port's failure is passed on as the port made it, its status and
// words, and the trace ends before the write that failed.
TEST(TracingPort, APortsFailureIsPassedOnAsItCameAndTheTraceEndsBeforeTheFailedWrite) {
    TemporaryFolder folder;
    auto inner = std::make_unique<RecordingPort>();
    // Writes count from one here: the fifth, the last of the values below, is the one that fails.
    inner->fail_at = 5;
    inner->failure = port_failure(EX_UNAVAILABLE, "/dev/ttyUSB0: this adapter cannot hold TxD in break");
    // The name is set before the port is given away, as the trace answers with the name of the
    // port it wraps.
    inner->set_name("/dev/ttyUSB0");
    PortOpening opening = open_traced(std::move(inner), folder.path("t.vcd").c_str());
    ASSERT_NE(opening.port, nullptr) << opening.message;
    EXPECT_STREQ(opening.port->name(), "/dev/ttyUSB0");
    const std::uint8_t values[] = {3, 1, 0, 1, 3};
    RegisterWriter platform{*opening.port};
    for (const std::uint8_t value : values) {
        platform.write_port(0x3FC, value);
        if (platform.last.failed()) break;
    }
    ASSERT_TRUE(platform.last.failed());
    EXPECT_EQ(platform.last.status(), EX_UNAVAILABLE);
    EXPECT_EQ(platform.last.message(), "/dev/ttyUSB0: this adapter cannot hold TxD in break");
    ASSERT_FALSE(opening.port->finish().failed()) << "the trace itself is fine";
    const auto vcd = parse_vcd(read_file(folder.path("t.vcd")));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    int dtr_changes = 0;
    // The unknown level at time 0 is an entry too, but no write made it, so it is left out of the
    // count.
    for (const auto& change : vcd.wires.at("DTR").changes) dtr_changes += change.second != 'x';
    EXPECT_EQ(dtr_changes, 3) << "3, 1 (no DTR change), 0, 1: the failed write is not in the trace";
}

// What the wrapped port says of its going away is the trace's answer:
// the trace cannot go, the port can.
TEST(TracingPort, AnswersForTheWrappedPortsGoingAway) {
    for (const bool can_go : {false, true}) {
        TemporaryFolder folder;
        auto inner = std::make_unique<RecordingPort>();
        inner->can_go = can_go;
        // 7 is only a number to recognise on its way back through the trace; the test opens no
        // such descriptor.
        inner->watched = can_go ? 7 : -1;
        RecordingPort& recording = *inner;
        PortOpening opening = open_traced(std::move(inner), folder.path("t.vcd").c_str());
        ASSERT_NE(opening.port, nullptr) << opening.message;
        EXPECT_EQ(opening.port->can_go_away(), can_go);
        EXPECT_EQ(opening.port->watch_descriptor(), can_go ? 7 : -1);
        EXPECT_FALSE(opening.port->gone().failed());
        // Changed behind the trace's back, after a first answer of not gone: the trace must ask
        // the wrapped port each time and keep no earlier answer.
        recording.unplugged = true;
        EXPECT_TRUE(opening.port->gone().went_away());
        ASSERT_FALSE(opening.port->finish().failed());
    }
    EXPECT_FALSE(SimPort().can_go_away()) << "the simulated port never goes";
}

TEST(TracingPort, ATraceThatCannotBeCreatedIsRefusedNamingTheFile) {
    TemporaryFolder folder;
    // The two paths fail at different steps: the first cannot be created, while /dev/full opens
    // and then refuses every write. The second is caught here only because opening also writes the
    // header.
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder.path("missing/t.vcd"), "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (const auto& c : cases) {
        const PortOpening opening = open_traced(std::make_unique<SimPort>(), c.path.c_str());
        EXPECT_EQ(opening.port, nullptr);
        EXPECT_EQ(opening.status, EX_CANTCREAT);
        EXPECT_EQ(std::string(opening.message), "trace " + c.path + ": " + c.reason);
    }
}

}  // namespace
}  // namespace linepattern
