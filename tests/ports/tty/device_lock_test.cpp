// SPDX-License-Identifier: MIT
// The UUCP lock: taken whole, refused while its process lives, taken
// over once it is gone, given up only by its owner.
#include "ports/tty/device_lock.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/process.h"

namespace linepattern {
namespace {

using testing::read_file;
using testing::TemporaryFolder;

std::string pid_text(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

// The ID of a process that has ended and been reaped: no process has it,
// for as long as the test needs.
pid_t ended_process() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST(DeviceLock, NamesTheDeviceByItsKernelNameOrItsNumber) {
    EXPECT_EQ(lock_file_of("/run/lock", makedev(188, 0), "ttyUSB0"), "/run/lock/LCK..ttyUSB0");
    EXPECT_EQ(lock_file_of("/run/lock", makedev(136, 3), ""), "/run/lock/LCK.136.003");
}

TEST(DeviceLock, IsTakenWholeAndGivenUp) {
    TemporaryFolder folder;
    const std::string file = folder.path("LCK..ttyUSB0");
    DeviceLock lock;
    ASSERT_EQ(take_device_lock(file, lock), 0);
    EXPECT_EQ(lock.file, file);
    EXPECT_EQ(read_file(file), pid_text(getpid())) << "ten characters and a newline";
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u) << "readable by every other program";
    EXPECT_EQ(access(folder.path("LTMP." + std::to_string(getpid())).c_str(), F_OK), -1) << "no file left behind";
    release_device_lock(lock);
    EXPECT_EQ(access(file.c_str(), F_OK), -1);
}

TEST(DeviceLock, HeldByALiveProcessRefusesAndStaysAsItWas) {
    const struct {
        const char* what;
        std::string content;
        pid_t holder;
    } cases[] = {
        {"a live process", pid_text(getppid()), getppid()},
        {"left-justified, as some write it", std::to_string(getppid()) + "\n", getppid()},
        {"no process ID in it", "garbage\n", -1},
        {"empty", "", -1},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const std::string file = folder.path("LCK..ttyUSB0");
        std::ofstream(file) << c.content;
        DeviceLock lock;
        EXPECT_EQ(take_device_lock(file, lock), EBUSY) << c.what;
        EXPECT_EQ(lock.holder, c.holder) << c.what;
        EXPECT_EQ(lock.held_file, file) << c.what;
        EXPECT_EQ(lock.file, "") << c.what;
        release_device_lock(lock);
        EXPECT_EQ(read_file(file), c.content) << c.what << ": untouched";
    }
}

TEST(DeviceLock, AStaleLockIsTakenOver) {
    for (const pid_t stale : {ended_process(), getpid()}) {  // gone, or an earlier process with this ID
        TemporaryFolder folder;
        const std::string file = folder.path("LCK..ttyUSB0");
        std::ofstream(file) << pid_text(stale);
        DeviceLock lock;
        EXPECT_EQ(take_device_lock(file, lock), 0) << stale;
        EXPECT_EQ(read_file(file), pid_text(getpid()));
        release_device_lock(lock);
    }
}

TEST(DeviceLock, WithoutALockFolderNoneIsKeptAndNothingRefused) {
    TemporaryFolder folder;
    DeviceLock lock;
    EXPECT_EQ(take_device_lock(folder.path("missing/LCK..ttyUSB0"), lock), 0);
    EXPECT_EQ(lock.file, "");
    release_device_lock(lock);
}

// Another program took the lock over (its file replaced): not ours to remove.
TEST(DeviceLock, IsGivenUpOnlyByItsOwner) {
    TemporaryFolder folder;
    const std::string file = folder.path("LCK..ttyUSB0");
    DeviceLock lock;
    ASSERT_EQ(take_device_lock(file, lock), 0);
    ASSERT_EQ(unlink(file.c_str()), 0);
    std::ofstream(file) << pid_text(getppid());
    release_device_lock(lock);
    EXPECT_EQ(read_file(file), pid_text(getppid()));
}

}  // namespace
}  // namespace linepattern
