// SPDX-License-Identifier: MIT
#include "platform/hosted/forked_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "support/process.h"

namespace linepattern::testing {

// Runs run_program in a forked child and lets the test wait for its status and read back what it
// wrote to standard error. Both processes meet in a temporary file: the constructor makes it
// before the fork, errors() reads it, and the destructor removes it after killing and reaping a
// child not yet waited for. wait() must come before signal(), and before errors() if the whole
// output is wanted.
ForkedProgram::ForkedProgram(const ForkedLaunch& launch) {
    std::string pattern = (std::filesystem::temp_directory_path() / "linepattern-forked-XXXXXX").string();
    const int err = mkstemp(pattern.data());
    EXPECT_GE(err, 0);
    errors_path_ = pattern;
    pid_ = fork();
    EXPECT_GE(pid_, 0);
    if (pid_ != 0) {
        close(err);
        return;
    }
    for (const int fd : launch.close_in_child) close(fd);
    if (launch.terminal >= 0) {
        // Only a session leader without a controlling terminal can acquire one, so setsid comes
        // before TIOCSCTTY.
        setsid();
        ioctl(launch.terminal, TIOCSCTTY, 0);
    }
    const int input = launch.input >= 0 ? launch.input : open("/dev/null", O_RDONLY);
    dup2(input, 0);
    dup2(err, 2);
    if (launch.ignored_signal != 0) ::signal(launch.ignored_signal, SIG_IGN);
    if (launch.in_child) launch.in_child();
    std::vector<std::string> text = {"linepattern"};
    text.insert(text.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    // These pointers would dangle if text grew afterwards, so it is filled first.
    for (std::string& argument : text) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ProgramSettings settings = launch.settings;
    // _exit skips the exit handlers and unflushed stdio output inherited from the test process.
    settings.exit = _exit;
    _exit(run_program(static_cast<int>(text.size()), argv.data(), settings));
}

ForkedProgram::~ForkedProgram() {
    if (pid_ > 0 && !waited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    unlink(errors_path_.c_str());
}

int ForkedProgram::wait() {
    int status = 0;
    const bool done = wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(30));
    if (!done) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        ADD_FAILURE() << "the run did not end";
    }
    // A reaped pid may be reused, so the destructor must no longer signal it.
    waited_ = true;
    signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ForkedProgram::errors() const { return read_file(errors_path_); }

}  // namespace linepattern::testing
