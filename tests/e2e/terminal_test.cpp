// SPDX-License-Identifier: MIT
// The real program in a real terminal (a tmux pane): keys, the terminal's
// settings during the run and after it, and signals.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "support/expected_frames.h"
#include "support/process.h"
#include "support/tmux_pane.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using namespace std::chrono_literals;
using testing::decode_frames;
using testing::parse_vcd;
using testing::read_file;
using testing::shell_output;
using testing::TemporaryFolder;

constexpr std::uint64_t ms = testing::trace_units_per_ms;


// Whether `stty -a` output shows `flag` as a word of its own.
bool has_flag(const std::string& stty, const std::string& flag) {
    for (std::size_t at = stty.find(flag); at != std::string::npos; at = stty.find(flag, at + 1)) {
        const bool starts = at == 0 || std::isspace(static_cast<unsigned char>(stty[at - 1]));
        const std::size_t after = at + flag.size();
        const bool ends = after == stty.size() || std::isspace(static_cast<unsigned char>(stty[after]));
        if (starts && ends) return true;
    }
    return false;
}

bool wait_for_file(const std::string& path, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// One tmux server of the test's own, with one pane that records the
// terminal's settings, runs the program, and records them again.
class TerminalRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::tmux_available()) GTEST_SKIP() << "no tmux";
        const std::string port = port_for_run();
        ASSERT_FALSE(port.empty()) << "no port for the run";
        const std::string script = folder_.path("pane.sh");
        std::ofstream(script) << "cd '" << folder_.path("") << "'\n"
                              << "stty -g > before\n"
                              << "sh -c 'echo $$ > pid; exec " << environment_prefix() << LINEPATTERN_BINARY
                              << " --port " << port << " --trace t.vcd" << more_arguments() << "'\n"
                              << "echo $? > status.new\n"
                              << "stty -g > after.new && mv after.new after && mv status.new status\n"
                              << "sleep 60\n";
        pane_ = std::make_unique<testing::TmuxPane>("sh " + script, pane_columns());
        ASSERT_TRUE(wait_for_file(folder_.path("pid"), 30s)) << "the program did not start";
        // The trace is there once start-up is; a refused port ends first.
        ASSERT_TRUE(testing::wait_until([&] { return access(folder_.path("t.vcd").c_str(), F_OK) == 0 || ended(); }));
        pid_ = std::stoi(read_file(folder_.path("pid")));
        pane_tty_ = pane_->tty();
    }

    // The port the pane's run drives; empty if there is none to give.
    virtual std::string port_for_run() { return "sim"; }
    // Options after the port and the trace, each with a space before it.
    virtual std::string more_arguments() { return ""; }
    virtual int pane_columns() { return 80; }
    // Before the program's path: "env NAME=value " for settings of its own.
    virtual std::string environment_prefix() { return ""; }

    void send_keys(const std::string& keys) { pane_->send_keys(keys); }

    bool ended() { return access(folder_.path("status").c_str(), F_OK) == 0; }

    // Waits for the program's end; gives its exit status. The settings
    // after it are in place before the status is.
    int wait_for_end() {
        if (!wait_for_file(folder_.path("status"), 30s)) return -1;
        return std::stoi(read_file(folder_.path("status")));
    }

    // Waits until the run is in a pause: start-up is over (the signal
    // keys are off) and the program sleeps, which on the simulated port
    // it does only in a pause, after a frame.
    bool wait_for_a_pause() {
        return testing::wait_until([&] {
            return has_flag(shell_output("stty -a < " + pane_tty_), "-isig") && testing::state_of(pid_) == 'S';
        });
    }

    void expect_terminal_restored() {
        const std::string before = read_file(folder_.path("before"));
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(read_file(folder_.path("after")), before);
    }

    std::size_t frames_so_far() { return testing::frames_so_far(folder_.path("t.vcd")); }

    std::size_t frames_in_trace() {
        const auto vcd = parse_vcd(read_file(folder_.path("t.vcd")));
        EXPECT_TRUE(vcd.errors.empty()) << (vcd.errors.empty() ? "" : vcd.errors.front());
        return decode_frames(vcd, 20 * ms).size();
    }

    TemporaryFolder folder_;
    std::unique_ptr<testing::TmuxPane> pane_;
    std::string pane_tty_;
    pid_t pid_ = 0;
};

TEST_F(TerminalRun, OnlyEscapeEndsItAndTheTerminalIsAsBefore) {
    // While it runs (start-up over: in a pause): no signal keys, no line
    // editing, no echo.
    ASSERT_TRUE(wait_for_a_pause());
    const std::string during = shell_output("stty -a < " + pane_tty_);
    EXPECT_TRUE(has_flag(during, "-isig")) << during;
    EXPECT_TRUE(has_flag(during, "-icanon")) << during;
    EXPECT_TRUE(has_flag(during, "-echo")) << during;

    const std::size_t before_keys = frames_so_far();
    for (const char* key : {"F1", "Up", "C-c", "C-\\\\", "C-z", "M-Escape", "a"}) send_keys(key);
    // Seven keys, one per cycle: eight cycles more, and every one of them
    // has been taken by a stop test, with the run going on past them.
    ASSERT_TRUE(testing::wait_until([&] { return ended() || frames_so_far() >= before_keys + 32; }));
    EXPECT_FALSE(ended()) << "only Escape ends the program";
    EXPECT_EQ(kill(pid_, 0), 0) << "still running";

    send_keys("Escape");
    EXPECT_EQ(wait_for_end(), 0);
    expect_terminal_restored();
    EXPECT_GE(frames_in_trace(), before_keys + 32);
    EXPECT_EQ(frames_in_trace() % 4, 0u) << "whole cycles only";
}

// --status: one line at the bottom of what the program wrote, rewritten
// as the cycles go by, and the terminal as found after Escape.
class StatusRun : public TerminalRun {
protected:
    std::string more_arguments() override { return " --status"; }

    // The pane's lines that show the status, joined from the rows they
    // would wrap onto (none should).
    std::vector<std::string> status_lines() {
        std::vector<std::string> lines;
        std::istringstream screen(pane_->tmux("capture-pane -p -J"));
        for (std::string line; std::getline(screen, line);) {
            if (line.find("sim: ") != std::string::npos) lines.push_back(testing::trimmed(line));
        }
        return lines;
    }
};

TEST_F(StatusRun, ShowsOneLineThatChangesAsCyclesGoByAndEndsItAtEscape) {
    std::string first;
    ASSERT_TRUE(testing::wait_until([&] {
        const auto lines = status_lines();
        if (lines.size() == 1 && lines[0].find(" cycles sent, ") != std::string::npos) first = lines[0];
        return !first.empty();
    })) << pane_->tmux("capture-pane -p");
    EXPECT_EQ(first.rfind("linepattern: sim: ", 0), 0u) << first;
    // Two cycles later: still one line, in the same place, saying so.
    std::string later;
    ASSERT_TRUE(testing::wait_until([&] {
        const auto lines = status_lines();
        if (lines.size() != 1) return false;
        later = lines[0];
        return std::stoul(later.substr(later.find(": sim: ") + 7)) >= std::stoul(first.substr(first.find(": sim: ") + 7)) + 2;
    })) << pane_->tmux("capture-pane -p");
    EXPECT_NE(later.find(", break on, device "), std::string::npos) << later;

    send_keys("Escape");
    EXPECT_EQ(wait_for_end(), 0);
    expect_terminal_restored();
    const auto lines = status_lines();
    ASSERT_EQ(lines.size(), 1u) << pane_->tmux("capture-pane -p");
    // Fitted to 80 columns: the program's name goes first.
    EXPECT_EQ(lines[0].find("sim: ended after "), 0u) << lines[0];
    EXPECT_LE(lines[0].size(), 79u) << lines[0];
    EXPECT_NE(lines[0].find(", Escape pressed, "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(", break off, device FFCF"), std::string::npos) << lines[0];
}

// What the pane shows, a row a line, white space at the ends of rows
// dropped and empty rows left out; `joined`: a wrapped line as one.
std::vector<std::string> screen_rows(const testing::TmuxPane& pane, bool joined = false) {
    std::vector<std::string> rows;
    std::istringstream screen(pane.tmux(joined ? "capture-pane -p -J" : "capture-pane -p"));
    for (std::string row; std::getline(screen, row);) {
        row = testing::trimmed(row);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// The rows that show `text`.
std::size_t rows_with(const std::vector<std::string>& rows, const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [&](const std::string& row) { return row.find(text) != std::string::npos; }));
}

// Plain `linepattern --port sim` at a terminal: the line is there
// without --status, says what runs and how to end it, says so again when
// a key other than Escape is pressed (Ctrl-C is such a key here), and at
// Escape ends with the cause; the terminal as found.
class DefaultRun : public TerminalRun {};

TEST_F(DefaultRun, SaysWhatRunsAndThatEscapeEndsItAndSaysItAgainAfterAnotherKey) {
    ASSERT_TRUE(testing::wait_until([&] {
        const auto rows = screen_rows(*pane_);
        return rows_with(rows, "sim (simulated port): running, Escape ends it") == 1;
    })) << pane_->tmux("capture-pane -p");
    // After a few seconds, the status itself.
    ASSERT_TRUE(testing::wait_until([&] { return rows_with(screen_rows(*pane_), " cycles sent, ") == 1; }))
        << pane_->tmux("capture-pane -p");
    for (const char* key : {"x", "C-c"}) {
        ASSERT_TRUE(testing::wait_until([&] { return rows_with(screen_rows(*pane_), " cycles sent, ") == 1; }))
            << pane_->tmux("capture-pane -p");
        send_keys(key);
        ASSERT_TRUE(testing::wait_until([&] {
            return rows_with(screen_rows(*pane_), "sim: only Escape ends it (other keys are ignored)") == 1;
        })) << key << "\n" << pane_->tmux("capture-pane -p");
        EXPECT_FALSE(ended()) << key;
    }
    send_keys("Escape");
    EXPECT_EQ(wait_for_end(), 0);
    expect_terminal_restored();
    const auto rows = screen_rows(*pane_);
    ASSERT_EQ(rows_with(rows, "sim"), 1u) << pane_->tmux("capture-pane -p");
    EXPECT_EQ(rows_with(rows, "sim: ended after "), 1u) << pane_->tmux("capture-pane -p");
    EXPECT_EQ(rows_with(rows, ", Escape pressed, "), 1u) << pane_->tmux("capture-pane -p");
}

// Where nothing is to be shown, the screen stays empty while cycles go
// by: --quiet, and input redirected (the run is not a person's at the
// keyboard). The run still goes and ends as it always has.
struct SilentCase {
    const char* name;
    const char* arguments;
};

class SilentRun : public TerminalRun, public ::testing::WithParamInterface<SilentCase> {
protected:
    std::string more_arguments() override { return GetParam().arguments; }
};

TEST_P(SilentRun, ShowsNothing) {
    const std::size_t at_start = frames_so_far();
    ASSERT_TRUE(testing::wait_until([&] { return ended() || frames_so_far() >= at_start + 16; }));
    EXPECT_FALSE(ended());
    EXPECT_EQ(screen_rows(*pane_), std::vector<std::string>{}) << pane_->tmux("capture-pane -p");
    kill(pid_, SIGTERM);
    EXPECT_EQ(wait_for_end(), 128 + SIGTERM);
    expect_terminal_restored();
    // Only the shell's word for the signal.
    EXPECT_EQ(screen_rows(*pane_), std::vector<std::string>{"Terminated"}) << pane_->tmux("capture-pane -p");
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentRun,
                         ::testing::Values(SilentCase{"quiet", " --quiet"}, SilentCase{"redirected", " </dev/zero"},
                                           SilentCase{"no_input", " --no-input"}),
                         [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

// --status in a pane of 40 columns: every line fits one row, the last
// one too; and the pane made narrower still while it runs is followed.
class NarrowStatusRun : public StatusRun {
protected:
    int pane_columns() override { return 40; }

    // Every row of the pane fits, and no line of it wraps.
    void expect_no_wrap(std::size_t columns) {
        const auto rows = screen_rows(*pane_);
        const auto joined = screen_rows(*pane_, true);
        EXPECT_EQ(joined, rows) << "a line wrapped:\n" << pane_->tmux("capture-pane -p");
        for (const std::string& row : rows) EXPECT_LT(row.size(), columns) << row;
    }
};

TEST_F(NarrowStatusRun, StaysOneLineToTheEndAndFollowsAResize) {
    ASSERT_TRUE(testing::wait_until([&] { return rows_with(screen_rows(*pane_), " cycles sent") == 1; }))
        << pane_->tmux("capture-pane -p");
    expect_no_wrap(40);
    pane_->tmux("resize-window -t pane -x 30");
    // The next line is fitted to the new width, on a line of its own.
    ASSERT_TRUE(testing::wait_until([&] {
        const auto rows = screen_rows(*pane_);
        return !rows.empty() && rows.back().find(" cycles sent") != std::string::npos && rows.back().size() < 30;
    })) << pane_->tmux("capture-pane -p");
    send_keys("Escape");
    EXPECT_EQ(wait_for_end(), 0);
    expect_terminal_restored();
    const auto rows = screen_rows(*pane_);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "sim: ended, Escape pressed") << pane_->tmux("capture-pane -p");
    EXPECT_EQ(screen_rows(*pane_, true).back(), rows.back()) << "the end line wrapped";
}

TEST_F(NarrowStatusRun, TheEndLineFitsTooWithoutAResize) {
    ASSERT_TRUE(testing::wait_until([&] { return rows_with(screen_rows(*pane_), " cycles sent") == 1; }))
        << pane_->tmux("capture-pane -p");
    send_keys("Escape");
    EXPECT_EQ(wait_for_end(), 0);
    expect_no_wrap(40);
    const auto rows = screen_rows(*pane_);
    ASSERT_EQ(rows.size(), 1u) << pane_->tmux("capture-pane -p");
    EXPECT_EQ(rows[0].find("sim: ended"), 0u) << rows[0];
    EXPECT_NE(rows[0].find("Escape pressed"), std::string::npos) << rows[0];
}

// A pty of the test's own named the short way, "pts/N", with modem lines
// from the preloaded pty_modem_lines: the first line says what the name
// was taken as, and what the port is.
class BareNameRun : public TerminalRun {
protected:
    void SetUp() override {
#ifndef LINEPATTERN_PTY_MODEM_LINES
        GTEST_SKIP() << "no pty_modem_lines in this build";
#endif
        TerminalRun::SetUp();
    }
    std::string port_for_run() override {
        if (openpty(&controller_, &device_, nullptr, nullptr, nullptr) != 0) return "";
        return std::string(ttyname(device_)).substr(5);
    }
    std::string environment_prefix() override {
#ifdef LINEPATTERN_PTY_MODEM_LINES
        return "env LD_PRELOAD=" LINEPATTERN_PTY_MODEM_LINES " ";
#else
        return "";
#endif
    }
    void TearDown() override {
        TerminalRun::TearDown();
        close(controller_);
        close(device_);
    }
    int controller_ = -1, device_ = -1;
};

TEST_F(BareNameRun, TheFirstLineSaysWhatTheNameWasTakenAs) {
    const std::string name = std::string(ttyname(device_)).substr(5);
    ASSERT_TRUE(testing::wait_until([&] {
        return rows_with(screen_rows(*pane_), name + " taken as /dev/" + name + " (pseudo-terminal): running, Escape ends it") == 1;
    })) << pane_->tmux("capture-pane -p");
    send_keys("Escape");
    EXPECT_EQ(wait_for_end(), 0);
    expect_terminal_restored();
    EXPECT_EQ(rows_with(screen_rows(*pane_), "/dev/" + name + ": ended after "), 1u) << pane_->tmux("capture-pane -p");
}

// Each termination signal, sent while the run is in a pause.
class TerminalSignal : public TerminalRun, public ::testing::WithParamInterface<int> {};

TEST_P(TerminalSignal, RestoresTheTerminalAndCompletesTheTrace) {
    ASSERT_TRUE(wait_for_a_pause());
    kill(pid_, GetParam());
    EXPECT_EQ(wait_for_end(), 128 + GetParam());
    expect_terminal_restored();
    EXPECT_GE(frames_in_trace(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EachSignal, TerminalSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// A pseudo-terminal as the port: it has no modem lines, so it is refused
// at the opening, and the terminal the program runs in is as it was.
class FailingPortRun : public TerminalRun {
protected:
    std::string port_for_run() override {
        if (openpty(&controller_, &device_, nullptr, nullptr, nullptr) != 0) return "";
        return ttyname(device_);
    }
    void TearDown() override {
        TerminalRun::TearDown();
        close(controller_);
        close(device_);
    }
    int controller_ = -1, device_ = -1;
};

TEST_F(FailingPortRun, ARefusedPortLeavesTheTerminalAsItWas) {
    EXPECT_EQ(wait_for_end(), 69);
    expect_terminal_restored();
}

// A dozen runs in one pane, each ended by a termination signal at a
// random moment: during the start, a frame, a pause or a stop test. (Each
// kind of moment is made to happen exactly in SignalMoments; this is the
// same in a real terminal, at moments nobody chose.)
TEST(SignalStorm, EverySignalAtAnyMomentRestoresTheTerminalAndLeavesAValidTrace) {
    if (!testing::tmux_available()) GTEST_SKIP() << "no tmux";
    constexpr int runs = 12;
    TemporaryFolder folder;
    const std::string script = folder.path("pane.sh");
    std::ofstream(script) << "cd '" << folder.path("") << "'\n"
                          << "i=1\nwhile [ $i -le " << runs << " ]; do\n"
                          << "  stty -g > before.$i\n"
                          << "  sh -c \"echo \\$\\$ > pid.$i; exec " << LINEPATTERN_BINARY
                          << " --port sim --trace t.$i.vcd\"\n"
                          << "  echo $? > status.$i.new && stty -g > after.$i && mv status.$i.new status.$i\n"
                          << "  i=$((i + 1))\ndone\nsleep 60\n";
    testing::TmuxPane pane("sh " + script);
    std::mt19937 random(20261222);
    const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
    int restored = 0, valid = 0, right_status = 0;
    for (int i = 1; i <= runs; ++i) {
        const std::string n = std::to_string(i);
        // The trace exists once the handlers are in place.
        ASSERT_TRUE(wait_for_file(folder.path("t." + n + ".vcd"), 10s)) << "run " << i;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 450'000));
        const int signal = signals[random() % 4];
        kill(std::stoi(read_file(folder.path("pid." + n))), signal);
        ASSERT_TRUE(wait_for_file(folder.path("status." + n), 10s)) << "run " << i;
        right_status += std::stoi(read_file(folder.path("status." + n))) == 128 + signal;
        restored += read_file(folder.path("after." + n)) == read_file(folder.path("before." + n));
        valid += parse_vcd(read_file(folder.path("t." + n + ".vcd"))).errors.empty();
    }
    EXPECT_EQ(right_status, runs);
    EXPECT_EQ(restored, runs);
    EXPECT_EQ(valid, runs);
}

}  // namespace
}  // namespace linepattern
