// SPDX-License-Identifier: MIT
// The UUCP lock: taken whole, refused while its process lives, taken
// over once it is gone (by one start of many, never removing a fresh
// one), given up only by its owner; a temporary name nobody can guess.
#include "ports/tty/device_lock.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/process.h"

namespace linepattern {
namespace {

using testing::ended_process;
using testing::pid_text;
using testing::read_file;
using testing::TemporaryFolder;

std::set<std::string> entries_of(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* directory = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(directory);
    }
    return names;
}

// What `body` says, run in a child process as another user than the
// test's (nobody), in a folder like /run/lock: sticky, open to all.
constexpr uid_t nobody = 65534;
std::string as_nobody(const std::function<std::string()>& body) {
    int ends[2];
    if (pipe(ends) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::string said = setgid(nobody) == 0 && setuid(nobody) == 0 ? body() : "cannot become nobody";
        if (write(ends[1], said.data(), said.size()) < 0) _exit(2);
        _exit(0);
    }
    close(ends[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    waitpid(child, nullptr, 0);
    return said;
}

// The temporary folder open to nobody, who must reach the lock folder in it.
void open_to_all(const TemporaryFolder& folder) { chmod(folder.path("").c_str(), 0755); }

std::string sticky_folder(const TemporaryFolder& folder) {
    open_to_all(folder);
    const std::string path = folder.path("lock");
    mkdir(path.c_str(), 0755);
    chmod(path.c_str(), 01777);
    return path;
}

TEST(DeviceLock, NamesTheDeviceByItsKernelNameOrItsNumber) {
    EXPECT_EQ(lock_file_of("/run/lock", makedev(188, 0), "ttyUSB0"), "/run/lock/LCK..ttyUSB0");
    EXPECT_EQ(lock_file_of("/run/lock", makedev(136, 3), ""), "/run/lock/LCK.136.003");
}

TEST(DeviceLock, IsTakenWholeAndGivenUp) {
    TemporaryFolder folder;
    const std::string file = folder.path("LCK..ttyUSB0");
    DeviceLock lock;
    ASSERT_EQ(take_device_lock(file, lock), LockOutcome::taken);
    EXPECT_EQ(lock.file, file);
    EXPECT_EQ(read_file(file), pid_text(getpid())) << "ten characters and a newline";
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u) << "readable by every other program";
    EXPECT_EQ(status.st_nlink, 1u) << "its temporary name gone";
    EXPECT_EQ(entries_of(folder.path("")), std::set<std::string>{"LCK..ttyUSB0"}) << "no file left behind";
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
        {"empty, as another program's lock is before it is written", "", -1},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const std::string file = folder.path("LCK..ttyUSB0");
        std::ofstream(file) << c.content;
        DeviceLock lock;
        EXPECT_EQ(take_device_lock(file, lock), LockOutcome::in_use) << c.what;
        EXPECT_EQ(lock.holder, c.holder) << c.what;
        EXPECT_EQ(lock.held_file, file) << c.what;
        EXPECT_EQ(lock.file, "") << c.what;
        release_device_lock(lock);
        EXPECT_EQ(read_file(file), c.content) << c.what << ": untouched";
        EXPECT_EQ(entries_of(folder.path("")), std::set<std::string>{"LCK..ttyUSB0"}) << c.what;
    }
}

TEST(DeviceLock, AStaleLockIsTakenOver) {
    for (const pid_t stale : {ended_process(), getpid()}) {  // gone, or an earlier process with this ID
        TemporaryFolder folder;
        const std::string file = folder.path("LCK..ttyUSB0");
        std::ofstream(file) << pid_text(stale);
        DeviceLock lock;
        EXPECT_EQ(take_device_lock(file, lock), LockOutcome::taken) << stale;
        EXPECT_EQ(read_file(file), pid_text(getpid()));
        release_device_lock(lock);
    }
}

// Where no lock can be kept the port is not refused for it, but the
// reason is told; a live lock there still refuses it.
TEST(DeviceLock, WhereNoneCanBeKeptTheReasonIsTold) {
    TemporaryFolder folder;
    DeviceLock lock;
    EXPECT_EQ(take_device_lock(folder.path("missing/LCK..ttyUSB0"), lock), LockOutcome::not_kept);
    EXPECT_EQ(lock.error, ENOENT);
    EXPECT_EQ(lock.file, "");
    release_device_lock(lock);

    if (geteuid() != 0) GTEST_SKIP() << "another user's folder needs root";
    open_to_all(folder);
    const std::string locks = folder.path("locks");
    ASSERT_EQ(mkdir(locks.c_str(), 0755), 0);  // root's alone
    EXPECT_EQ(as_nobody([&] {
                  DeviceLock lock;
                  const LockOutcome outcome = take_device_lock(locks + "/LCK..ttyUSB0", lock);
                  return std::to_string(static_cast<int>(outcome)) + " " + std::to_string(lock.error);
              }),
              std::to_string(static_cast<int>(LockOutcome::not_kept)) + " " + std::to_string(EACCES));
    std::ofstream(locks + "/LCK..ttyUSB0") << pid_text(getpid());
    EXPECT_EQ(as_nobody([&] {
                  DeviceLock lock;
                  const LockOutcome outcome = take_device_lock(locks + "/LCK..ttyUSB0", lock);
                  return std::to_string(static_cast<int>(outcome)) + " " + std::to_string(lock.holder);
              }),
              std::to_string(static_cast<int>(LockOutcome::in_use)) + " " + std::to_string(getpid()));
}

// Another user who makes, ahead, the temporary name the lock would be
// written under (LTMP.PID, as the old UUCP programs named it): a folder,
// a link to a file of their own, a file; none stops the lock, none is
// touched.
TEST(DeviceLock, AGuessedTemporaryNameDoesNotStopIt) {
    if (geteuid() != 0) GTEST_SKIP() << "another user needs root";
    TemporaryFolder folder;
    const std::string locks = sticky_folder(folder);
    const std::string target = folder.path("theirs");
    std::ofstream(target) << "theirs\n";
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(go[1]);
        close(said[0]);
        char byte;
        if (read(go[0], &byte, 1) != 1 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
        DeviceLock lock;
        const bool taken = take_device_lock(locks + "/LCK..ttyUSB0", lock) == LockOutcome::taken &&
                           read_file(locks + "/LCK..ttyUSB0") == pid_text(getpid());
        const char answer = taken ? 'y' : 'n';
        if (write(said[1], &answer, 1) != 1) _exit(2);
        if (read(go[0], &byte, 1) < 0) _exit(2);  // holds it until told
        release_device_lock(lock);
        _exit(0);
    }
    close(go[0]);
    close(said[1]);
    // Every name the child's ID would give, made as root (not the
    // child's to remove in a sticky folder).
    const std::string guessed = locks + "/LTMP." + std::to_string(child);
    ASSERT_EQ(mkdir(guessed.c_str(), 0700), 0);
    ASSERT_EQ(symlink(target.c_str(), (locks + "/LTMP." + std::to_string(child + 1)).c_str()), 0);
    std::ofstream(locks + "/LTMP." + std::to_string(child - 1)) << "";
    ASSERT_EQ(write(go[1], "g", 1), 1);
    char answer = 0;
    EXPECT_EQ(read(said[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y') << "the lock taken and naming the child";
    close(go[1]);
    waitpid(child, nullptr, 0);
    close(said[0]);
    EXPECT_EQ(read_file(target), "theirs\n");
    EXPECT_EQ(entries_of(locks), (std::set<std::string>{"LTMP." + std::to_string(child - 1), "LTMP." + std::to_string(child),
                                                         "LTMP." + std::to_string(child + 1)}))
        << "theirs untouched, the lock given up, nothing of its own left";
}

// A stale lock of root's in a sticky folder is no other user's to remove:
// the one who finds it is told which process it names; root removes it.
TEST(DeviceLock, AStaleLockOfAnotherUserIsReportedNotTakenOver) {
    if (geteuid() != 0) GTEST_SKIP() << "another user needs root";
    TemporaryFolder folder;
    const std::string file = sticky_folder(folder) + "/LCK..ttyUSB0";
    const pid_t stale = ended_process();
    std::ofstream(file) << pid_text(stale);
    EXPECT_EQ(as_nobody([&] {
                  DeviceLock lock;
                  const LockOutcome outcome = take_device_lock(file, lock);
                  return std::to_string(static_cast<int>(outcome)) + " " + std::to_string(lock.holder) + " " +
                         std::to_string(lock.error) + " " + lock.held_file;
              }),
              std::to_string(static_cast<int>(LockOutcome::stale_kept)) + " " + std::to_string(stale) + " " +
                  std::to_string(EPERM) + " " + file);
    EXPECT_EQ(read_file(file), pid_text(stale)) << "still there";
}

// The removal of a stale lock alone (--remove-stale-lock): only a lock
// whose process has ended goes.
TEST(DeviceLock, OnlyAStaleLockIsRemoved) {
    const pid_t stale = ended_process();
    const struct {
        const char* what;
        bool present;
        std::string content;
        StaleRemoval removal;
        pid_t holder;
        bool stays;
    } cases[] = {
        {"no lock", false, "", StaleRemoval::none, 0, false},
        {"an ended process's", true, pid_text(stale), StaleRemoval::removed, stale, false},
        {"an earlier process's with this ID", true, pid_text(getpid()), StaleRemoval::removed, getpid(), false},
        {"a live process's", true, pid_text(getppid()), StaleRemoval::live, getppid(), true},
        {"one that names no process", true, "garbage\n", StaleRemoval::live, -1, true},
        {"one half written", true, "", StaleRemoval::live, -1, true},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const std::string file = folder.path("LCK..ttyUSB0");
        if (c.present) std::ofstream(file) << c.content;
        DeviceLock lock;
        EXPECT_EQ(remove_stale_lock(file, lock), c.removal) << c.what;
        EXPECT_EQ(lock.holder, c.holder) << c.what;
        EXPECT_EQ(access(file.c_str(), F_OK) == 0, c.stays) << c.what;
        if (c.stays) {
            EXPECT_EQ(read_file(file), c.content) << c.what;
        }
    }
}

// A stale lock is removed only under the takeover lock: while another
// holds it on and on (a process stopped in its takeover), the stale lock
// stays, and the start says the folder is busy.
TEST(DeviceLock, AStaleLockIsRemovedOnlyUnderTheTakeoverLock) {
    TemporaryFolder folder;
    const std::string file = folder.path("LCK..ttyUSB0");
    const pid_t stale = ended_process();
    std::ofstream(file) << pid_text(stale);
    const int held = open(folder.path("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    DeviceLock lock;
    EXPECT_EQ(take_device_lock(file, lock), LockOutcome::folder_busy);
    EXPECT_EQ(remove_stale_lock(file, lock), StaleRemoval::folder_busy);
    EXPECT_EQ(read_file(file), pid_text(stale)) << "still there";
    close(held);
    EXPECT_EQ(take_device_lock(file, lock), LockOutcome::taken) << "once the takeover lock is free";
    release_device_lock(lock);
}

// Another program took the lock over (its file replaced): not ours to remove.
TEST(DeviceLock, IsGivenUpOnlyByItsOwner) {
    TemporaryFolder folder;
    const std::string file = folder.path("LCK..ttyUSB0");
    DeviceLock lock;
    ASSERT_EQ(take_device_lock(file, lock), LockOutcome::taken);
    ASSERT_EQ(unlink(file.c_str()), 0);
    std::ofstream(file) << pid_text(getppid());
    release_device_lock(lock);
    EXPECT_EQ(read_file(file), pid_text(getppid()));
}

// Many starts at once on a port whose lock is stale: in every round
// exactly one takes it, and while it holds it the file names it. (Run
// once more with every removal and link slowed, which widens each gap
// between a look and a step: lock_herd_with_slow_removals.)
struct Answer {
    char what;  // t: taken, u: in use, x: anything else
    pid_t pid;
};

TEST(DeviceLockHerd, OneOfManyTakesAStaleLockAndItsFileNamesIt) {
    constexpr int rounds = 20, starts = 8;
    for (int round = 0; round < rounds; ++round) {
        TemporaryFolder folder;
        const std::string file = folder.path("LCK..ttyUSB0");
        std::ofstream(file) << pid_text(ended_process());
        int go[2], said[2], hold[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(said), 0);
        ASSERT_EQ(pipe(hold), 0);
        std::vector<pid_t> children;
        for (int start = 0; start < starts; ++start) {
            const pid_t child = fork();
            if (child == 0) {
                close(go[1]);
                close(said[0]);
                close(hold[1]);
                char byte;
                if (read(go[0], &byte, 1) != 0) _exit(2);  // all at once, when the pipe closes
                DeviceLock lock;
                const LockOutcome outcome = take_device_lock(file, lock);
                const Answer answer{outcome == LockOutcome::taken ? 't' : outcome == LockOutcome::in_use ? 'u' : 'x',
                                    getpid()};
                if (write(said[1], &answer, sizeof answer) != sizeof answer) _exit(2);
                if (answer.what == 't' && read(hold[0], &byte, 1) < 0) _exit(2);  // holds it until the test has looked
                release_device_lock(lock);
                _exit(0);
            }
            children.push_back(child);
        }
        close(go[0]);
        close(said[1]);
        close(hold[0]);
        close(go[1]);  // go
        // Every start has answered: the one that took it still holds it.
        std::string answers;
        pid_t taker = 0;
        Answer answer{};
        while (answers.size() < starts && read(said[0], &answer, sizeof answer) == sizeof answer) {
            answers += answer.what;
            if (answer.what == 't') taker = answer.pid;
        }
        close(said[0]);
        EXPECT_EQ(std::count(answers.begin(), answers.end(), 't'), 1) << "round " << round << ": " << answers;
        EXPECT_EQ(std::count(answers.begin(), answers.end(), 'u'), starts - 1) << "round " << round << ": " << answers;
        EXPECT_EQ(read_file(file), pid_text(taker)) << "round " << round;
        close(hold[1]);
        for (const pid_t child : children) waitpid(child, nullptr, 0);
        EXPECT_EQ(access(file.c_str(), F_OK), -1) << "given up at its end";
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace linepattern
