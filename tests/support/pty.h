// SPDX-License-Identifier: MIT
// A pseudo-terminal held open, for a port to be run on: the Linux
// program's tty port, or a COM port that Wine maps to it, given modem
// lines by pty_modem_lines.so.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace linepattern::testing {

class Pty {
public:
    Pty() {
        // Close-on-exec, both ends: a program started meanwhile must not
        // hold the master open past hang_up.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(grantpt(master_), 0);
        EXPECT_EQ(unlockpt(master_), 0);
        name_ = ptsname(master_);
        // Held open, so that the pty stays whatever the program does with it.
        slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(slave_, 0);
    }
    ~Pty() {
        close(slave_);
        if (master_ >= 0) close(master_);
    }
    const std::string& name() const { return name_; }
    // The master closed: the pty hangs up, as a device unplugged.
    void hang_up() {
        close(master_);
        master_ = -1;
    }

private:
    int master_ = -1, slave_ = -1;
    std::string name_;
};

}  // namespace linepattern::testing
