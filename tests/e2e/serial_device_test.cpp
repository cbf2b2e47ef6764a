// SPDX-License-Identifier: MIT
// The real program on devices the host can offer safely: pseudo-
// terminals, which have no modem lines, and things that are not serial
// devices at all. (Real UARTs and USB adapters are tested in a guest.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using testing::Finished;
using testing::Launch;
using testing::parse_vcd;
using testing::read_file;
using testing::Running;
using testing::TemporaryFolder;

class PseudoTerminal {
public:
    PseudoTerminal() {
        if (openpty(&controller_, &device_, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty";
        path_ = ttyname(device_);
    }
    ~PseudoTerminal() {
        close(controller_);
        close(device_);
    }
    const std::string& path() const { return path_; }
    int device() const { return device_; }

private:
    int controller_ = -1, device_ = -1;
    std::string path_;
};

Finished run_on(const std::string& port, const std::string& trace = "") {
    Launch launch;
    launch.arguments = {"--port", port};
    if (!trace.empty()) launch.arguments.insert(launch.arguments.end(), {"--trace", trace});
    return Running(launch).wait(std::chrono::seconds(20));
}

void expect_one_line(const Finished& finished, const std::string& text) {
    EXPECT_EQ(finished.err, "linepattern: " + text + "\n");
}

// A terminal given as the port by mistake (a pty, the console) has no
// modem-control lines: refused before anything of it is changed, its
// settings and its exclusive flag as found. (A port that fails during the
// run is tested through the port's seam for system calls, and in the
// guest by unplugging a USB adapter.)
TEST(SerialDevice, ATerminalGivenAsThePortIsLeftAsFound) {
    PseudoTerminal terminal;
    termios before{};
    ASSERT_EQ(tcgetattr(terminal.device(), &before), 0);
    TemporaryFolder folder;
    const Finished finished = run_on(terminal.path(), folder.path("t.vcd"));
    EXPECT_EQ(finished.exit_status, EX_UNAVAILABLE);
    expect_one_line(finished, terminal.path() + ": not a serial port with modem-control lines");
    termios after{};
    ASSERT_EQ(tcgetattr(terminal.device(), &after), 0);
    EXPECT_EQ(after.c_cflag, before.c_cflag) << "still its own word format";
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    int exclusive = -1;
    ASSERT_EQ(ioctl(terminal.device(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "not left for this program alone";
}

// The UUCP lock in /run/lock, as cu and minicom keep it, is looked at
// before the port is opened, by the device's number: a second device node
// for the same device is the same port. A pty has no kernel name, so its
// lock is LCK.136.N. Without a lock the opening goes on (and finds no
// modem lines here), leaving no lock behind.
TEST(SerialDevice, APortLockedByAnotherProgramIsRefusedBeforeItIsOpened) {
    if (access("/run/lock", W_OK) != 0) GTEST_SKIP() << "no lock folder to write in";
    PseudoTerminal terminal;
    struct stat device {};
    ASSERT_EQ(stat(terminal.path().c_str(), &device), 0);
    char name[64];
    std::snprintf(name, sizeof name, "/run/lock/LCK.%03u.%03u", major(device.st_rdev), minor(device.st_rdev));
    const std::string lock = name;
    TemporaryFolder folder;
    std::vector<std::string> ports = {terminal.path()};
    // A second node, as a container's /dev would have it (where the user
    // may make one).
    if (mknod(folder.path("ttyCopy").c_str(), S_IFCHR | 0600, device.st_rdev) == 0) ports.push_back(folder.path("ttyCopy"));
    for (const std::string& port : ports) {
        {
            std::ofstream(lock) << std::setw(10) << getpid() << "\n";
            const Finished finished = run_on(port);
            unlink(lock.c_str());
            EXPECT_EQ(finished.exit_status, EX_TEMPFAIL) << port;
            expect_one_line(finished, port + ": in use by another program (process " + std::to_string(getpid()) +
                                          ", by its lock " + lock + ")");
        }
        const Finished finished = run_on(port);
        EXPECT_EQ(finished.exit_status, EX_UNAVAILABLE) << port;
        EXPECT_EQ(access(lock.c_str(), F_OK), -1) << "no lock left behind";
    }
}

TEST(SerialDevice, WhatIsNotASerialDeviceIsRefused) {
    TemporaryFolder folder;
    const std::string file = folder.path("file");
    std::fclose(std::fopen(file.c_str(), "w"));
    for (const std::string& path : {std::string("/dev/null"), file}) {
        const Finished finished = run_on(path);
        EXPECT_EQ(finished.exit_status, EX_UNAVAILABLE) << path;
        expect_one_line(finished, path + ": not a serial device");
    }
    const Finished missing = run_on(folder.path("ttyUSB9"));
    EXPECT_EQ(missing.exit_status, EX_UNAVAILABLE);
    expect_one_line(missing, folder.path("ttyUSB9") + ": no such device (No such file or directory); linepattern --list-ports shows those there are");
}

}  // namespace
}  // namespace linepattern
