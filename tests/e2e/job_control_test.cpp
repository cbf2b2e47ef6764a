// SPDX-License-Identifier: MIT
// The program under a real interactive shell with job control (bash -i in
// a tmux pane, without line editing, so that the shell itself leaves the
// terminal's settings alone): suspended and continued, started in the
// background, stopped there and ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "support/process.h"
#include "support/tmux_pane.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using testing::read_file;
using testing::shell_output;
using testing::wait_until;


class InteractiveShell : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::tmux_available()) GTEST_SKIP() << "no tmux";
        pane_ = std::make_unique<testing::TmuxPane>(
            "env -i PATH=/usr/bin:/bin TERM=xterm HOME=" + folder_.path("") +
                " PS1='$ ' bash --norc --noediting -i",
            120, 30);
        tty_ = pane_->tty();
        type("cd '" + folder_.path("") + "' && stty -g > before.new && mv before.new before");
        ASSERT_TRUE(wait_for("before")) << "the shell did not start";
        before_ = read_file(folder_.path("before"));
    }
    // A line typed at the shell's prompt.
    void type(const std::string& line) {
        std::ofstream(folder_.path("line")) << line;
        pane_->tmux("load-buffer '" + folder_.path("line") + "'");
        pane_->tmux("paste-buffer -t pane");
        pane_->send_keys("Enter");
    }
    bool wait_for(const std::string& name) {
        return wait_until([&] { return access(folder_.path(name).c_str(), F_OK) == 0; });
    }
    std::string settings() { return shell_output("stty -g < " + tty_); }
    bool program_settings() {
        const std::string all = shell_output("stty -a < " + tty_);
        return all.find("-isig") != std::string::npos && all.find("-icanon") != std::string::npos;
    }
    pid_t pid() { return std::stoi(read_file(folder_.path("pid"))); }
    bool stopped() { return testing::state_of(pid()) == 'T'; }
    // Sleeping in a pause, on the simulated port: the cycle goes on.
    bool running() { return testing::state_of(pid()) == 'S'; }
    int status() {
        if (!wait_for("status")) return -1;
        return std::stoi(read_file(folder_.path("status")));
    }
    std::size_t frames() {
        const auto vcd = testing::parse_vcd(read_file(folder_.path("t.vcd")));
        EXPECT_TRUE(vcd.errors.empty()) << (vcd.errors.empty() ? "" : vcd.errors.front());
        return testing::decode_frames(vcd, 20 * 1'000'000).size();
    }

    testing::TemporaryFolder folder_;
    std::unique_ptr<testing::TmuxPane> pane_;
    std::string tty_, before_;
    const std::string program_ = LINEPATTERN_BINARY;
    // The exit status of the command before it, in place at once.
    const std::string record_status = "echo $? > status.new; mv status.new status";
};

// Suspended by the shell's way (SIGTSTP) or by SIGSTOP, which nothing can
// catch, then brought back with fg: the terminal is as found while it is
// stopped, the program's again once it runs, and Escape still ends it.
class Suspended : public InteractiveShell, public ::testing::WithParamInterface<int> {};

TEST_P(Suspended, FgTakesTheTerminalAgainAndEscapeStillEnds) {
    // A stopped job's status would come at once: it is taken after fg.
    type("sh -c 'echo $$ > pid.new; mv pid.new pid; exec " + program_ + " --port sim --trace t.vcd'");
    ASSERT_TRUE(wait_for("pid"));
    ASSERT_TRUE(wait_until([&] { return program_settings() && running(); }));
    kill(pid(), GetParam());
    ASSERT_TRUE(wait_until([&] { return stopped(); }));
    EXPECT_TRUE(wait_until([&] { return settings() == before_; })) << "as found during the stop";
    type("fg; " + record_status);
    EXPECT_TRUE(wait_until([&] { return program_settings() && running(); })) << "taken again after fg";
    pane_->send_keys("Escape");
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(settings(), before_);
    EXPECT_EQ(frames() % 4, 0u) << "whole cycles";
}

INSTANTIATE_TEST_SUITE_P(EachWay, Suspended, ::testing::Values(SIGTSTP, SIGSTOP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// With input redirected, the background is no reason to stop: the
// terminal's keys cannot reach it there, and the terminal is left alone.
TEST_F(InteractiveShell, InTheBackgroundWithRedirectedInputItRunsAndLeavesTheTerminalAlone) {
    type(program_ + " --port sim --trace t.vcd < /dev/zero & echo $! > pid.new; mv pid.new pid");
    ASSERT_TRUE(wait_for("pid"));
    ASSERT_TRUE(wait_until([&] { return running(); })) << "it stopped: " << testing::state_of(pid());
    EXPECT_EQ(settings(), before_);
    type("kill -TERM %1; wait %1; " + record_status);
    EXPECT_EQ(status(), 128 + SIGTERM);
    EXPECT_EQ(settings(), before_);
    EXPECT_GE(frames(), 1u) << "a frame before its first pause";
}

// With the keyboard as input, the background stops it for the terminal;
// fg continues it normally.
TEST_F(InteractiveShell, InTheBackgroundWithTheKeyboardItStopsUntilFg) {
    type(program_ + " --port sim --trace t.vcd & echo $! > pid.new; mv pid.new pid");
    ASSERT_TRUE(wait_for("pid"));
    ASSERT_TRUE(wait_until([&] { return stopped(); }));
    EXPECT_EQ(settings(), before_);
    type("fg; " + record_status);
    EXPECT_TRUE(wait_until([&] { return program_settings() && running(); }));
    pane_->send_keys("Escape");
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(settings(), before_);
    EXPECT_EQ(frames() % 4, 0u);
    EXPECT_GE(frames(), 4u);
}

// nohup from the shell, as the README suggests: nohup leaves standard
// input open but unreadable, which is no input, so the run goes on past
// its first stop test until a signal ends it, the terminal left alone.
TEST_F(InteractiveShell, UnderNohupItRunsUntilASignal) {
    if (std::system("command -v nohup >/dev/null 2>&1") != 0) GTEST_SKIP() << "no nohup";
    type("nohup " + program_ + " --port sim --trace t.vcd > nohup.out 2>&1 & echo $! > pid.new; mv pid.new pid");
    ASSERT_TRUE(wait_for("pid"));
    ASSERT_TRUE(wait_until([&] { return testing::frames_so_far(folder_.path("t.vcd")) >= 12; }))
        << read_file(folder_.path("nohup.out"));
    EXPECT_EQ(kill(pid(), 0), 0) << "three cycles, and still running";
    EXPECT_EQ(settings(), before_);
    type("kill -TERM %1; wait %1; " + record_status);
    EXPECT_EQ(status(), 128 + SIGTERM);
    EXPECT_EQ(read_file(folder_.path("nohup.out")), "nohup: ignoring input\n") << "nohup's word, none of the program's";
    EXPECT_EQ(settings(), before_);
    EXPECT_GE(frames(), 12u);
}

// Stopped for the terminal, then sent SIGTERM and continued: the end of
// a signal, not a failure of the terminal's settings.
TEST_F(InteractiveShell, AStoppedJobEndedBySigtermEndsWithItsStatus) {
    type(program_ + " --port sim --trace t.vcd & echo $! > pid.new; mv pid.new pid");
    ASSERT_TRUE(wait_for("pid"));
    ASSERT_TRUE(wait_until([&] { return stopped(); }));
    type("kill -TERM %1; kill -CONT %1; wait %1; " + record_status);
    EXPECT_EQ(status(), 128 + SIGTERM);
    EXPECT_EQ(settings(), before_);
    EXPECT_TRUE(testing::parse_vcd(read_file(folder_.path("t.vcd"))).errors.empty());
}

}  // namespace
}  // namespace linepattern
