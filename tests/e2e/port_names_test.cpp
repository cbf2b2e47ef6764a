// SPDX-License-Identifier: MIT
// Naming the port the short way, end to end: a bare device name that is
// no file in the working folder is the device under /dev, and the run
// says so; one that is neither here nor there names both in its message;
// a file of that name here is taken as given. The device is a pty of the
// test's own, given modem lines by the preloaded pty_modem_lines.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/process.h"

namespace linepattern {
namespace {

using testing::Finished;
using testing::Launch;
using testing::read_file;
using testing::Running;
using testing::TemporaryFolder;

// A pty whose device the test names "pts/N".
class Pty {
public:
    Pty() {
        if (openpty(&controller_, &device_, nullptr, nullptr, nullptr) == 0) path_ = ttyname(device_);
    }
    ~Pty() {
        close(controller_);
        close(device_);
    }
    const std::string& path() const { return path_; }
    std::string bare_name() const { return path_.substr(5); }  // without /dev/

private:
    int controller_ = -1, device_ = -1;
    std::string path_;
};

// The program run in `folder` with `arguments`, standard error a file,
// the pty given modem lines; the calls it made to them in `log`.
Finished run_in(const std::string& folder, const std::string& arguments, const std::string& log) {
    Launch launch;
    launch.program = "/bin/sh";
    launch.arguments = {"-c", "cd '" + folder + "' && exec " LINEPATTERN_BINARY " " + arguments};
#ifdef LINEPATTERN_PTY_MODEM_LINES
    launch.environment = {"LD_PRELOAD=" LINEPATTERN_PTY_MODEM_LINES, "LINEPATTERN_MODEM_LOG=" + log};
#else
    (void)log;
#endif
    return Running(launch).wait();
}

TEST(PortNames, ABareNameIsTheDeviceUnderDevUnlessItIsAFileHere) {
#ifndef LINEPATTERN_PTY_MODEM_LINES
    GTEST_SKIP() << "no pty_modem_lines in this build";
#endif
    Pty pty;
    ASSERT_EQ(pty.path().rfind("/dev/pts/", 0), 0u) << pty.path();
    const std::string bare = pty.bare_name();
    const struct {
        const char* what;
        bool file_here;  // a file of the bare name in the working folder
        std::string port;
        int status;
        std::string err_begins;  // what standard error begins with
        bool reaches_the_pty;
    } cases[] = {
        {"the pty by its bare name", false, bare, 0,
         "linepattern: " + bare + ": taken as " + pty.path() + "\nlinepattern: " + pty.path() + ": 0 cycles sent, ",
         true},
        {"the pty by its path", false, pty.path(), 0, "linepattern: " + pty.path() + ": 0 cycles sent, ", true},
        {"a file of that name here", true, bare, EX_UNAVAILABLE, "linepattern: " + bare + ": not a serial device\n",
         false},
        {"neither here nor under /dev", false, "ttyNoSuchPort9", EX_UNAVAILABLE,
         "linepattern: ttyNoSuchPort9: no such device (No such file or directory), nor is there "
         "/dev/ttyNoSuchPort9; linepattern --list-ports shows those there are\n",
         false},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        if (c.file_here) {
            ASSERT_EQ(mkdir(folder.path("pts").c_str(), 0755), 0);
            std::ofstream(folder.path(bare)).close();
        }
        const std::string log = folder.path("modem.log");
        const Finished run = run_in(folder.path(""), "--status --no-input --cycles 1 " + c.port, log);
        EXPECT_EQ(run.exit_status, c.status) << c.what << ": " << run.err;
        EXPECT_EQ(run.err.substr(0, c.err_begins.size()), c.err_begins) << c.what;
        // The cycle went to the pty: its lines were set, the break too.
        const std::string calls = read_file(log);
        EXPECT_EQ(calls.find("SBRK") != std::string::npos, c.reaches_the_pty) << c.what << ": " << calls;
        EXPECT_EQ(calls.find("MSET 1 1") != std::string::npos, c.reaches_the_pty) << c.what << ": " << calls;
    }
}

// Without the status line the word that the name was taken as another is
// a line of its own, and the run is otherwise as quiet as ever.
TEST(PortNames, WithoutTheStatusLineTheTakenNameIsALineOfItsOwn) {
#ifndef LINEPATTERN_PTY_MODEM_LINES
    GTEST_SKIP() << "no pty_modem_lines in this build";
#endif
    Pty pty;
    TemporaryFolder folder;
    const Finished run = run_in(folder.path(""), "--no-input --cycles 1 " + pty.bare_name(), folder.path("log"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "linepattern: " + pty.bare_name() + ": taken as " + pty.path() + "\n");
}

}  // namespace
}  // namespace linepattern
