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
#include <random>
#include <thread>

#include "support/expected_frames.h"
#include "support/process.h"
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

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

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
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
        const std::string port = port_for_run();
        server_ = "linepattern-test-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(server_.begin(), server_.end(), '/', '-');  // a parameterised test's name
        const std::string script = folder_.path("pane.sh");
        std::ofstream(script) << "cd '" << folder_.path("") << "'\n"
                              << "stty -g > before\n"
                              << "sh -c 'echo $$ > pid; exec " << LINEPATTERN_BINARY
                              << " --port " << port << " --trace t.vcd'\n"
                              << "echo $? > status.new\n"
                              << "stty -g > after.new && mv after.new after && mv status.new status\n"
                              << "sleep 60\n";
        tmux("new-session -d -s run -x 80 -y 24 'sh " + script + "'");
        ASSERT_TRUE(wait_for_file(folder_.path("pid"), 30s)) << "the program did not start";
        ASSERT_TRUE(wait_for_file(folder_.path("t.vcd"), 30s) || ended());
        pid_ = std::stoi(read_file(folder_.path("pid")));
        pane_tty_ = trimmed(tmux("display-message -p -t run '#{pane_tty}'"));
    }

    virtual std::string port_for_run() { return "sim"; }

    void TearDown() override {
        if (!server_.empty()) tmux("kill-server");
    }

    std::string tmux(const std::string& arguments) {
        return shell_output("tmux -L '" + server_ + "' " + arguments + " 2>&1");
    }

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

    std::size_t frames_in_trace() {
        const auto vcd = parse_vcd(read_file(folder_.path("t.vcd")));
        EXPECT_TRUE(vcd.errors.empty()) << (vcd.errors.empty() ? "" : vcd.errors.front());
        return decode_frames(vcd, 20 * ms).size();
    }

    TemporaryFolder folder_;
    std::string server_;
    std::string pane_tty_;
    pid_t pid_ = 0;
};

TEST_F(TerminalRun, OnlyEscapeEndsItAndTheTerminalIsAsBefore) {
    // While it runs: no signal keys, no line editing, no echo.
    const std::string during = shell_output("stty -a < " + pane_tty_);
    EXPECT_TRUE(has_flag(during, "-isig")) << during;
    EXPECT_TRUE(has_flag(during, "-icanon")) << during;
    EXPECT_TRUE(has_flag(during, "-echo")) << during;

    for (const char* key : {"F1", "Up", "C-c", "C-\\\\", "C-z", "M-Escape", "a"}) {
        tmux(std::string("send-keys -t run ") + key);
    }
    // A while for any of them to end it, as none may; a busy machine only
    // makes this wait easier to pass.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(ended()) << "only Escape ends the program";
    EXPECT_EQ(kill(pid_, 0), 0) << "still running";

    tmux("send-keys -t run Escape");
    EXPECT_EQ(wait_for_end(), 0);
    expect_terminal_restored();
    // Seven keys, one per cycle, then the Escape: at least eight cycles.
    EXPECT_GE(frames_in_trace(), 32u);
    EXPECT_EQ(frames_in_trace() % 4, 0u) << "whole cycles only";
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
        if (openpty(&controller_, &device_, nullptr, nullptr, nullptr) != 0) return "/nonexistent";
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
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
    constexpr int runs = 12;
    TemporaryFolder folder;
    const std::string server = "linepattern-storm-" + std::to_string(getpid());
    const std::string script = folder.path("pane.sh");
    std::ofstream(script) << "cd '" << folder.path("") << "'\n"
                          << "i=1\nwhile [ $i -le " << runs << " ]; do\n"
                          << "  stty -g > before.$i\n"
                          << "  sh -c \"echo \\$\\$ > pid.$i; exec " << LINEPATTERN_BINARY
                          << " --port sim --trace t.$i.vcd\"\n"
                          << "  echo $? > status.$i.new && stty -g > after.$i && mv status.$i.new status.$i\n"
                          << "  i=$((i + 1))\ndone\nsleep 60\n";
    const auto tmux = [&](const std::string& arguments) {
        return shell_output("tmux -L '" + server + "' " + arguments + " 2>&1");
    };
    tmux("new-session -d -s storm -x 80 -y 24 'sh " + script + "'");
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
    tmux("kill-server");
    EXPECT_EQ(right_status, runs);
    EXPECT_EQ(restored, runs);
    EXPECT_EQ(valid, runs);
}

}  // namespace
}  // namespace linepattern
