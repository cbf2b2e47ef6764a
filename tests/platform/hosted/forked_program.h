// SPDX-License-Identifier: MIT
// The hosted program's real start-up (run_program) in a child process,
// with what a test puts in the place of the system's parts: a port, a
// clock. The child gets its own standard input, a file for its standard
// error and, if asked, a pseudo-terminal as its controlling terminal; it
// exits with run_program's status.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/hosted/run_program.h"

namespace linepattern::testing {

struct ForkedLaunch {
    std::vector<std::string> arguments;  // after the program's name
    ProgramSettings settings;            // exit is always _exit
    int input = -1;                      // standard input; -1: /dev/null
    int terminal = -1;                   // the controlling terminal, in a session of its own
    int ignored_signal = 0;              // inherited as ignored, as with nohup
    std::vector<int> close_in_child;     // the test's ends of its pipes
    std::function<void()> in_child;      // the child's own set-up, last
};

class ForkedProgram {
public:
    explicit ForkedProgram(const ForkedLaunch& launch);
    ~ForkedProgram();
    ForkedProgram(const ForkedProgram&) = delete;
    ForkedProgram& operator=(const ForkedProgram&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for the end (killing the child after 30 s, which fails the
    // test): its exit status, or -1 if a signal ended it.
    int wait();
    // The signal that ended it, once waited for; 0 if it exited.
    int signal() const { return signal_; }
    // What it wrote to standard error.
    std::string errors() const;

private:
    pid_t pid_ = -1;
    std::string errors_path_;
    bool waited_ = false;
    int signal_ = 0;
};

}  // namespace linepattern::testing
