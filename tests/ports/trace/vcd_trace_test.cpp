// SPDX-License-Identifier: MIT
#include "ports/trace/vcd_trace.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/process.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using testing::parse_vcd;
using testing::read_file;
using testing::TemporaryFolder;

// Bit n of `q` is the level of Qn and bit n of `known` says whether that level counts. Left out,
// both are 0, which makes all sixteen outputs unknown.
WireState state(Level txd, Level dtr, Level rts, std::uint16_t q = 0, std::uint16_t known = 0) {
    return WireState{LineLevels{txd, dtr, rts}, DeviceOutputs{q, known}};
}

constexpr Level L = Level::low, H = Level::high, X = Level::unknown;

// A small nanosecond part shows that the header pads it to nine digits: 42 must read .000000042,
// not .42.
constexpr timespec wall{1'800'000'000, 42};

// With a device on the wire its sixteen outputs follow the three lines.
TEST(VcdTrace, DeclaresOneBitWiresThatStartUnknown) {
    std::vector<std::string> with_device = {"TXD", "DTR", "RTS"};
    // The outputs are declared from Q15 down to Q0, and the order is compared as well as the
    // names.
    for (int q = 15; q >= 0; --q) with_device.push_back("Q" + std::to_string(q));
    const struct {
        bool device;
        std::vector<std::string> wires;
    } cases[] = {
        {true, with_device},
        {false, {"TXD", "DTR", "RTS"}},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        VcdTrace trace;
        ASSERT_EQ(trace.open(folder.path("t.vcd").c_str(), c.device, wall), 0);
        // Closed with nothing recorded, so the one change each wire has below comes from the
        // header alone.
        ASSERT_EQ(trace.close(5), 0);
        const std::string text = read_file(folder.path("t.vcd"));
        const auto vcd = parse_vcd(text);
        EXPECT_TRUE(vcd.errors.empty()) << vcd.errors.front();
        EXPECT_EQ(vcd.timescale, "1ns");
        EXPECT_EQ(vcd.order, c.wires);
        for (const auto& [name, wire] : vcd.wires) {
            ASSERT_EQ(wire.changes.size(), 1u) << name;
            EXPECT_EQ(wire.changes[0], std::make_pair(std::uint64_t{0}, 'x')) << name;
        }
        EXPECT_EQ(vcd.last_time, 5u) << "the end is marked, so the last state has a length";
        EXPECT_NE(text.find("$comment time 0 is 1800000000.000000042 s after the epoch $end"),
                  std::string::npos)
            << "the header places time 0 on the wall clock";
    }
}

// Times in the file must rise, so a change that comes at or before the last time written is moved
// to one nanosecond after it.
TEST(VcdTrace, RecordsChangesOnlyWithRisingTimestamps) {
    TemporaryFolder folder;
    VcdTrace trace;
    ASSERT_EQ(trace.open(folder.path("t.vcd").c_str(), true, wall), 0);
    EXPECT_EQ(trace.record(100, state(L, X, X)), 0);
    EXPECT_EQ(trace.record(200, state(L, H, H)), 0);
    EXPECT_EQ(trace.record(300, state(L, H, H)), 0);  // no change: nothing written
    EXPECT_EQ(trace.record(300, state(L, L, H)), 0);  // same nanosecond: still a later time
    // 0x8001 sets and makes known Q15 and Q0 only; the fourteen outputs between them stay unknown
    // and get no entry.
    EXPECT_EQ(trace.record(250, state(L, H, H, 0x8001, 0x8001)), 0);  // a clock going back too
    ASSERT_EQ(trace.close(1000), 0);
    const auto vcd = parse_vcd(read_file(folder.path("t.vcd")));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    using Changes = std::vector<std::pair<std::uint64_t, char>>;
    EXPECT_EQ(vcd.wires.at("TXD").changes, (Changes{{0, 'x'}, {100, '0'}}));
    // The unchanged record at 300 wrote nothing, so 300 was still free for the fall. The rise
    // given as 250 then lies behind it and becomes 301.
    EXPECT_EQ(vcd.wires.at("DTR").changes, (Changes{{0, 'x'}, {200, '1'}, {300, '0'}, {301, '1'}}));
    EXPECT_EQ(vcd.wires.at("RTS").changes, (Changes{{0, 'x'}, {200, '1'}}));
    EXPECT_EQ(vcd.wires.at("Q15").changes, (Changes{{0, 'x'}, {301, '1'}}));
    EXPECT_EQ(vcd.wires.at("Q0").changes, (Changes{{0, 'x'}, {301, '1'}}));
    EXPECT_EQ(vcd.wires.at("Q7").changes, (Changes{{0, 'x'}}));
    // The end given is later than 301, so it is kept as it is.
    EXPECT_EQ(vcd.last_time, 1000u);
}

TEST(VcdTrace, ManyWritesPassThroughTheBufferIntact) {
    TemporaryFolder folder;
    VcdTrace trace;
    ASSERT_EQ(trace.open(folder.path("t.vcd").c_str(), false, wall), 0);
    constexpr int pulses = 100'000;  // several times the buffer
    // Each record flips DTR and nothing else, so each must leave one entry. The times rise
    // throughout, the last being 999'995, before the close at 1'000'000.
    for (int i = 0; i < pulses; ++i) {
        ASSERT_EQ(trace.record(10 * i + 1, state(L, L, H)), 0);
        ASSERT_EQ(trace.record(10 * i + 5, state(L, H, H)), 0);
    }
    ASSERT_EQ(trace.close(10 * pulses), 0);
    const auto vcd = parse_vcd(read_file(folder.path("t.vcd")));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    // The unknown start and two changes a pulse, 200'001 in all: a change lost or doubled where
    // the buffer is emptied would alter the count.
    EXPECT_EQ(vcd.wires.at("DTR").changes.size(), 1u + 2 * pulses);
}

TEST(VcdTrace, ReportsAFileThatCannotBeMadeOrWritten) {
    TemporaryFolder folder;
    VcdTrace missing;
    // The error number is the return value itself, 0 standing for success.
    EXPECT_EQ(missing.open(folder.path("no/such/folder/t.vcd").c_str(), true, wall), ENOENT);
    VcdTrace full;
    // A full disk is thus reported by open, before there is any state to record.
    EXPECT_EQ(full.open("/dev/full", true, wall), ENOSPC) << "the header is written at once";
}

}  // namespace
}  // namespace linepattern
