// SPDX-License-Identifier: MIT
// linepattern --check-lines on a serial device: a pty given modem lines
// by pty_modem_lines.so, with and without its loopback plug. The program
// is the real one, through the tty port and its system calls; the shim's
// log, with the time of each call, shows the lines moving one at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/modem_log.h"
#include "support/process.h"
#include "support/pty.h"

#ifndef LINEPATTERN_PTY_MODEM_LINES
#error "LINEPATTERN_PTY_MODEM_LINES names pty_modem_lines.so"
#endif

namespace linepattern {
namespace {

using namespace std::chrono_literals;
using testing::Finished;
using testing::Launch;
using testing::Pty;
using testing::read_file;
using testing::Running;
using testing::TemporaryFolder;

constexpr std::uint64_t half_a_second = 500'000'000;

std::uint64_t monotonic_now() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

Launch on_pty(const Pty& pty, const std::string& log, bool plug) {
    Launch launch{{"--check-lines", "--port", pty.name(), "--no-input"}};
    launch.environment = {"LD_PRELOAD=" LINEPATTERN_PTY_MODEM_LINES, "LINEPATTERN_MODEM_LOG=" + log,
                          "LINEPATTERN_MODEM_LOG_TIMES=1"};
    if (plug) launch.environment.push_back("LINEPATTERN_MODEM_LOOPBACK=1");
    return launch;
}

// The plug's wires named, and nothing without it; on the wire, every
// line off first, then one line changing at a time, DTR, RTS and the
// break each on alone and off again, twice, each state held half a
// second at least, the last one too.
TEST(CheckLinesOnAPty, TheLoopbackPlugIsFoundAndTheLinesMoveOneAtATime) {
    TemporaryFolder folder;
    Pty plugged_pty, bare_pty;
    const std::string plugged_log = folder.path("plugged.log"), bare_log = folder.path("bare.log");
    Running plugged(on_pty(plugged_pty, plugged_log, true));
    Running bare(on_pty(bare_pty, bare_log, false));
    const Finished with_plug = plugged.wait(60s);
    const std::uint64_t ended = monotonic_now();
    const Finished without = bare.wait(60s);

    EXPECT_EQ(with_plug.exit_status, 0) << with_plug.err;
    EXPECT_EQ(with_plug.out, "DTR: followed by DSR, DCD\nRTS: followed by CTS\nTxD: followed by no input line\n");
    EXPECT_EQ(without.exit_status, 0) << without.err;
    EXPECT_EQ(without.out,
              "DTR: followed by no input line\nRTS: followed by no input line\nTxD: followed by no input line\n");

    for (const std::string& log : {plugged_log, bare_log}) {
        const std::vector<testing::ModemCall> calls = testing::parse_timed_modem_log(read_file(log));
        const std::vector<testing::LineState> states = testing::line_changes(calls);
        ASSERT_FALSE(states.empty()) << log;
        EXPECT_FALSE(states.front().dtr || states.front().rts || states.front().brk) << "every line off first";
        std::vector<std::string> order;
        for (std::size_t i = 1; i < states.size(); ++i) {
            const testing::LineState& before = states[i - 1];
            const testing::LineState& after = states[i];
            const int changed = (before.dtr != after.dtr) + (before.rts != after.rts) + (before.brk != after.brk);
            EXPECT_EQ(changed, 1) << "state " << i << ": one line at a time";
            EXPECT_LE(after.dtr + after.rts + after.brk, 1) << "state " << i << ": one output on at a time";
            EXPECT_GE(after.at - before.at, half_a_second) << "state " << i - 1 << " held half a second";
            if (before.dtr != after.dtr) order.push_back(after.dtr ? "DTR on" : "DTR off");
            if (before.rts != after.rts) order.push_back(after.rts ? "RTS on" : "RTS off");
            if (before.brk != after.brk) order.push_back(after.brk ? "break on" : "break off");
        }
        const std::vector<std::string> round = {"DTR on", "DTR off", "RTS on", "RTS off", "break on", "break off"};
        std::vector<std::string> expected = round;
        expected.insert(expected.end(), round.begin(), round.end());
        EXPECT_EQ(order, expected) << log;
        int reads = 0;
        for (const testing::ModemCall& call : calls) reads += call.what == "MGET";
        EXPECT_EQ(reads, 14) << "the opening's TIOCMGET, then one a state";
    }
    const std::vector<testing::LineState> states =
        testing::line_changes(testing::parse_timed_modem_log(read_file(plugged_log)));
    ASSERT_FALSE(states.empty());
    EXPECT_GE(ended - states.back().at, half_a_second) << "the last state held too";
}

}  // namespace
}  // namespace linepattern
