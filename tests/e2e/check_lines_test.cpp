// SPDX-License-Identifier: MIT
// linepattern --check-lines, the real program on the simulated port: its
// results on standard output, its status line, and its ends by a byte 27
// and by SIGTERM, in order, as a run's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sysexits.h>

#include <string>

#include "support/process.h"
#include "support/pty.h"
#include "support/tmux_pane.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using namespace std::chrono_literals;
using testing::Finished;
using testing::Launch;
using testing::read_file;
using testing::Running;
using testing::TemporaryFolder;

constexpr const char* plugged_results =
    "DTR: followed by DSR, DCD\nRTS: followed by CTS\nTxD: followed by no input line\n";
constexpr const char* bare_results =
    "DTR: followed by no input line\nRTS: followed by no input line\nTxD: followed by no input line\n";

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// With the loopback plug the inputs follow as wired; bare, sim reads no
// input and says so of every output. Into a log, the status line is a
// line a state and one at the end. The two run side by side.
TEST(CheckLines, OnSimTheResultsSayWhatThePlugWires) {
    Running plugged(Launch{{"--check-lines", "--port", "sim:loopback", "--status", "--no-input"}});
    Running bare(Launch{{"--check-lines", "--port", "sim", "--status", "--no-input"}});
    const Finished with_plug = plugged.wait(60s);
    const Finished without = bare.wait(60s);

    EXPECT_EQ(with_plug.exit_status, 0) << with_plug.err;
    EXPECT_EQ(with_plug.out, plugged_results);
    EXPECT_EQ(count_of(with_plug.err, "\n"), 14u) << with_plug.err;
    EXPECT_EQ(with_plug.err.rfind("linepattern: sim:loopback: checking: every line off, inputs none, 0:00:00\n", 0), 0u)
        << with_plug.err;
    EXPECT_NE(with_plug.err.find("linepattern: sim:loopback: checking DTR: on (1 of 2), inputs DSR, DCD, 0:00:01\n"),
              std::string::npos)
        << with_plug.err;
    EXPECT_NE(with_plug.err.find("linepattern: sim:loopback: checking RTS: on (2 of 2), inputs CTS, 0:00:09\n"),
              std::string::npos)
        << with_plug.err;
    EXPECT_NE(with_plug.err.find("linepattern: sim:loopback: check done, 0:00:13, break off\n"), std::string::npos)
        << with_plug.err;

    EXPECT_EQ(without.exit_status, 0) << without.err;
    EXPECT_EQ(without.out, bare_results);
    EXPECT_NE(without.err.find("linepattern: sim: checking TxD: break on (1 of 2), 0:00:05\n"), std::string::npos)
        << "no inputs named on a port without them: " << without.err;
}

// A byte 27 of redirected input ends the check at the end of the state
// it is read in, one byte a state, as it ends a run: status 0, every
// line off and the break released, no results, the cause named.
TEST(CheckLines, AByte27EndsItEarlyInOrder) {
    TemporaryFolder folder;
    const std::string trace = folder.path("check.vcd");
    Launch launch{{"--check-lines", "--port", "sim:loopback", "--status", "--trace", trace}};
    launch.stdin_pipe = true;
    launch.stdin_bytes = "AB\x1b";
    const Finished finished = Running(launch).wait(60s);
    EXPECT_EQ(finished.exit_status, 0) << finished.err;
    EXPECT_EQ(finished.out, "") << "no results of a check cut short";
    EXPECT_NE(finished.err.find("checking DTR: off (1 of 2)"), std::string::npos) << finished.err;
    EXPECT_EQ(finished.err.find("checking RTS"), std::string::npos) << "three states: " << finished.err;
    EXPECT_NE(finished.err.find("linepattern: sim:loopback: check ended early, byte 27 read, 0:00:03, break off\n"),
              std::string::npos)
        << finished.err;
    const testing::Vcd vcd = testing::parse_vcd(read_file(trace));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    EXPECT_EQ(vcd.wires.at("DTR").value_at(vcd.last_time), '0');
    EXPECT_EQ(vcd.wires.at("RTS").value_at(vcd.last_time), '0');
    EXPECT_EQ(vcd.wires.at("TXD").value_at(vcd.last_time), '1');
}

// Escape from the keyboard, in a real terminal, ends the check in the
// state it is pressed in, as it ends a run: status 0, every line off,
// no results, the cause named.
TEST(CheckLines, EscapeFromTheKeyboardEndsItInOrder) {
    if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    TemporaryFolder folder;
    const std::string in = "cd '" + folder.path("") + "' && ";
    testing::TmuxPane pane(in + "'" LINEPATTERN_BINARY "' --check-lines --port sim:loopback --status --trace t.vcd"
                                " > out 2> err; echo $? > status; sleep 60");
    ASSERT_TRUE(testing::wait_until(
        [&] { return read_file(folder.path("err")).find("checking RTS: on (1 of 2)") != std::string::npos; }, 30s))
        << read_file(folder.path("err"));
    pane.send_keys("Escape");
    ASSERT_TRUE(testing::wait_until([&] { return !read_file(folder.path("status")).empty(); }, 30s));
    EXPECT_EQ(read_file(folder.path("status")), "0\n");
    EXPECT_EQ(read_file(folder.path("out")), "");
    const std::string err = read_file(folder.path("err"));
    EXPECT_NE(err.find("linepattern: sim:loopback: check ended early, Escape pressed, 0:00:0"), std::string::npos)
        << err;
    EXPECT_EQ(err.find("checking TxD"), std::string::npos) << "ended in the RTS states: " << err;
    const testing::Vcd vcd = testing::parse_vcd(read_file(folder.path("t.vcd")));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    EXPECT_EQ(vcd.wires.at("RTS").changes.back().second, '0');
    EXPECT_EQ(vcd.wires.at("DTR").value_at(vcd.last_time), '0');
    EXPECT_EQ(vcd.wires.at("TXD").value_at(vcd.last_time), '1');
}

// A port without modem lines is refused as a run's opening refuses it,
// before the check begins: a pty, whose lines nothing answers here.
TEST(CheckLines, APortWithoutModemLinesIsRefused) {
    testing::Pty pty;
    const Finished finished = Running(Launch{{"--check-lines", "--port", pty.name(), "--no-input"}}).wait(30s);
    EXPECT_EQ(finished.exit_status, EX_UNAVAILABLE) << finished.err;
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, "linepattern: " + pty.name() + ": not a serial port with modem-control lines\n");
}

// SIGTERM in the break ends the check at once, in order: the break
// released and every line off in the trace, the status line's last line
// naming the signal, then the death by it, as a run ends.
TEST(CheckLines, SigtermEndsItInOrderAndTheProgramDiesByIt) {
    TemporaryFolder folder;
    const std::string trace = folder.path("check.vcd");
    Running running(Launch{{"--check-lines", "--port", "sim:loopback", "--status", "--no-input", "--trace", trace}});
    ASSERT_TRUE(testing::wait_until(
        [&] { return read_file(running.error_path()).find("checking TxD: break on (1 of 2)") != std::string::npos; },
        30s))
        << read_file(running.error_path());
    running.send(SIGTERM);
    const Finished finished = running.wait(30s);
    EXPECT_EQ(finished.signal, SIGTERM) << finished.err;
    EXPECT_EQ(finished.out, "");
    EXPECT_NE(finished.err.find("linepattern: sim:loopback: check ended early, SIGTERM, 0:00:0"), std::string::npos)
        << finished.err;
    EXPECT_NE(finished.err.find(", break off\n"), std::string::npos) << finished.err;
    const testing::Vcd vcd = testing::parse_vcd(read_file(trace));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    const testing::VcdWire& txd = vcd.wires.at("TXD");
    ASSERT_GE(txd.changes.size(), 2u);
    EXPECT_EQ(txd.changes[txd.changes.size() - 2].second, '0') << "the break was on";
    EXPECT_EQ(txd.value_at(vcd.last_time), '1') << "and released at the end";
    EXPECT_EQ(vcd.wires.at("DTR").value_at(vcd.last_time), '0');
    EXPECT_EQ(vcd.wires.at("RTS").value_at(vcd.last_time), '0');
}

}  // namespace
}  // namespace linepattern
