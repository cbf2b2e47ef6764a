// SPDX-License-Identifier: MIT
// Installed setuid root, as an administrator might to let users drive the
// UART: run by nobody, the program opens its port and creates its trace
// with nobody's rights, not root's.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/process.h"

namespace linepattern {
namespace {

using testing::Finished;
using testing::Launch;
using testing::Running;

class SetuidInstall : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "installing setuid root needs root";
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
        // Everything below the folder is open to nobody but what a case shuts.
        chmod(folder_.path("").c_str(), 0755);
        program_ = folder_.path("linepattern");
        std::filesystem::copy_file(LINEPATTERN_BINARY, program_);
        ASSERT_EQ(chown(program_.c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(program_.c_str(), 04755), 0);
        std::filesystem::create_directory(folder_.path("nobody"));
        chmod(folder_.path("nobody").c_str(), 0777);
        std::filesystem::create_directory(folder_.path("root-only"));
        chmod(folder_.path("root-only").c_str(), 0700);
        std::ofstream(folder_.path("root-device")).close();
        chmod(folder_.path("root-device").c_str(), 0600);
    }

    // The setuid program, run by nobody.
    Finished run_as_nobody(const std::vector<std::string>& arguments) {
        Launch launch;
        launch.program = "setpriv";
        launch.arguments = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program_};
        launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
        return Running(launch).wait();
    }

    testing::TemporaryFolder folder_;
    std::string program_;
};

TEST_F(SetuidInstall, ATraceCannotBeWrittenWhereTheUserCannotWrite) {
    const std::string trace = folder_.path("root-only/x.vcd");
    const Finished finished = run_as_nobody({"--port", "sim", "--trace", trace});
    EXPECT_EQ(finished.exit_status, EX_CANTCREAT);
    EXPECT_EQ(finished.err, "linepattern: trace " + trace + ": Permission denied\n");
    EXPECT_FALSE(std::filesystem::exists(trace)) << "root's rights created it";
}

TEST_F(SetuidInstall, TheTraceBelongsToTheUser) {
    const std::string trace = folder_.path("nobody/t.vcd");
    const Finished finished = run_as_nobody({"--port", "sim", "--trace", trace});
    EXPECT_EQ(finished.exit_status, 0) << finished.err;
    struct stat status {};
    ASSERT_EQ(stat(trace.c_str(), &status), 0);
    EXPECT_NE(status.st_uid, 0u) << "the trace is nobody's, not root's";
}

TEST_F(SetuidInstall, APortTheUserMayNotOpenIsRefused) {
    const std::string port = folder_.path("root-device");
    const Finished finished = run_as_nobody({"--port", port});
    EXPECT_EQ(finished.exit_status, EX_NOPERM);
    EXPECT_EQ(finished.err, "linepattern: " + port + ": permission denied; only root may open it\n");
}

// The device's group may open it, and the user is not in it: the
// message gives the command that adds this very user to that group.
TEST_F(SetuidInstall, APortOfAGroupTheUserLacksGivesTheCommandToJoinIt) {
    const group* dialout = getgrnam("dialout");
    if (dialout == nullptr) GTEST_SKIP() << "no group dialout";
    const std::string port = folder_.path("group-device");
    std::ofstream(port).close();
    ASSERT_EQ(chown(port.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(port.c_str(), 0660), 0);
    const Finished finished = run_as_nobody({"--port", port});
    EXPECT_EQ(finished.exit_status, EX_NOPERM);
    EXPECT_EQ(finished.err, "linepattern: " + port +
                                ": permission denied; the user needs the port's group, dialout: sudo usermod -aG "
                                "dialout nobody, then log in again\n");
}

// The kernel refuses on the way, before the device: the folder is named.
TEST_F(SetuidInstall, APortBehindAFolderTheUserMayNotEnterNamesTheFolder) {
    const std::string port = folder_.path("root-only/ttyUSB0");
    const Finished finished = run_as_nobody({"--port", port});
    EXPECT_EQ(finished.exit_status, EX_NOPERM);
    EXPECT_EQ(finished.err, "linepattern: " + port + ": permission denied; the user may not enter the folder " +
                                folder_.path("root-only") + "\n");
}

}  // namespace
}  // namespace linepattern
