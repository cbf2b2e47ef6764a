// SPDX-License-Identifier: MIT
// The real program's UUCP lock, in a /run/lock of the test's own (a
// tmpfs in a private mount namespace), on a pty that the preloaded
// pty_modem_lines gives modem lines, so that the program runs on it:
// many starts on a stale lock, another user's guesses at the temporary
// name, a lock folder full, read-only or missing, a stale lock of
// root's and --remove-stale-lock.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/private_lock_folder.h"
#include "support/process.h"

namespace linepattern {
namespace {

using testing::ended_process;
using testing::Finished;
using testing::Launch;
using testing::pid_text;
using testing::PrivateMount;
using testing::read_file;
using testing::Running;

// Only a serial device has a lock file to remove; the port must be named.
TEST(LockFolder, RemovingAStaleLockNeedsASerialDeviceNamed) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } cases[] = {
        {{"--remove-stale-lock", "sim"}, EX_USAGE,
         "option '--remove-stale-lock' needs a serial device as the port, not 'sim'"},
        {{"--remove-stale-lock", "io"}, EX_USAGE,
         "option '--remove-stale-lock' needs a serial device as the port, not 'io'"},
        {{"--remove-stale-lock", "/nonexistent/ttyUSB9"}, EX_UNAVAILABLE,
         "/nonexistent/ttyUSB9: no such device (No such file or directory)"},
    };
    for (const auto& c : cases) {
        Launch launch;
        launch.arguments = c.arguments;
        const Finished finished = Running(launch).wait();
        EXPECT_EQ(finished.exit_status, c.status) << c.arguments[1];
        EXPECT_EQ(finished.err, "linepattern: " + c.err + "\n") << c.arguments[1];
    }
    Launch unnamed;
    unnamed.arguments = {"--remove-stale-lock"};
    const Finished finished = Running(unnamed).wait();
    EXPECT_EQ(finished.exit_status, EX_USAGE) << "never the default port's";
    EXPECT_EQ(finished.err.rfind("linepattern: option '--remove-stale-lock' needs the port named; usage:", 0), 0u)
        << finished.err;
}

#if defined(LINEPATTERN_PTY_MODEM_LINES) && defined(LINEPATTERN_SLOW_UNLINK)

class PseudoTerminal {
public:
    PseudoTerminal() {
        if (openpty(&controller_, &device_, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty";
        path_ = ttyname(device_);
        chmod(path_.c_str(), 0666);  // nobody's to open too
        struct stat status {};
        fstat(device_, &status);
        char name[64];
        std::snprintf(name, sizeof name, "/run/lock/LCK.%03u.%03u", major(status.st_rdev), minor(status.st_rdev));
        lock_ = name;  // a pty has no kernel name
    }
    ~PseudoTerminal() {
        close(controller_);
        close(device_);
    }
    const std::string& path() const { return path_; }
    const std::string& lock() const { return lock_; }

private:
    int controller_ = -1, device_ = -1;
    std::string path_, lock_;
};

bool has_ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// A run that goes on until a signal ends it; with `slow`, every removal
// and link slowed by 20 ms; as nobody with `as_nobody`; `before` a shell
// command run first in the very process (as root), $$ its ID.
Launch run_on(const std::string& port, bool slow, bool as_nobody = false, const std::string& before = "") {
    Launch launch;
    std::vector<std::string> program = {LINEPATTERN_BINARY, "--port", port, "--no-input"};
    if (as_nobody) program.insert(program.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    if (!before.empty()) {
        launch.program = "sh";
        launch.arguments = {"-c", before + " && exec \"$@\"", "sh"};
        launch.arguments.insert(launch.arguments.end(), program.begin(), program.end());
    } else if (as_nobody) {
        launch.program = program[0];
        launch.arguments.assign(program.begin() + 1, program.end());
    } else {
        launch.arguments.assign(program.begin() + 1, program.end());
    }
    std::string preload = LINEPATTERN_PTY_MODEM_LINES;
    if (slow) preload += std::string(":") + LINEPATTERN_SLOW_UNLINK;
    launch.environment = {"LD_PRELOAD=" + preload, "LINEPATTERN_SLOW_MS=20"};
    return launch;
}

Launch program_with(const std::vector<std::string>& arguments) {
    Launch launch;
    launch.arguments = arguments;
    return launch;
}

void expect_in(const PrivateMount& mount, const std::function<void()>& body) {
    const int status = testing::with_private_mount(mount, body);
    if (status == 77) GTEST_SKIP() << "no mount namespace of the test's own (needs root)";
    EXPECT_EQ(status, 0) << "the failures are shown above";
}

// Eight starts at once on a port whose lock is stale, every removal and
// link slowed so that each gap between a look and a step is wide: in
// every round one runs, and the lock file names it; the others are
// refused as the port in use.
TEST(LockFolder, OfManyStartsOnAStaleLockTheOneThatRunsHoldsTheLock) {
    PseudoTerminal terminal;
    expect_in({}, [&] {
        constexpr int rounds = 20, starts = 8;
        for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
            std::ofstream(terminal.lock()) << pid_text(ended_process());
            std::vector<std::unique_ptr<Running>> runs;
            for (int start = 0; start < starts; ++start) runs.push_back(std::make_unique<Running>(run_on(terminal.path(), true)));
            const auto ended = [&] {
                int count = 0;
                for (const auto& run : runs) count += has_ended(run->pid()) ? 1 : 0;
                return count;
            };
            ASSERT_TRUE(testing::wait_until([&] { return ended() >= starts - 1; })) << "round " << round;
            Running* runner = nullptr;
            for (const auto& run : runs) {
                if (!has_ended(run->pid())) runner = run.get();
            }
            ASSERT_NE(runner, nullptr) << "round " << round << ": one runs";
            EXPECT_EQ(read_file(terminal.lock()), pid_text(runner->pid())) << "round " << round;
            for (const auto& run : runs) {
                if (run.get() == runner) continue;
                const Finished refused = run->wait();
                EXPECT_EQ(refused.exit_status, EX_TEMPFAIL) << "round " << round << ": " << refused.err;
                EXPECT_EQ(refused.err, "linepattern: " + terminal.path() + ": in use by another program (process " +
                                           std::to_string(runner->pid()) + ", by its lock " + terminal.lock() + ")\n")
                    << "round " << round;
            }
            runner->send(SIGTERM);
            EXPECT_EQ(runner->wait().signal, SIGTERM) << "round " << round;
            EXPECT_EQ(access(terminal.lock().c_str(), F_OK), -1) << "round " << round << ": given up";
        }
    });
}

// Another user makes, ahead, the temporary name an old UUCP program
// would write its lock under, LTMP.PID, for the run's coming ID (here
// the run's own ID, made as root in the sticky folder just before it
// starts): a folder, or a link to a file. The run keeps its lock all the
// same, and leaves theirs alone.
TEST(LockFolder, AGuessedTemporaryNameDoesNotKeepARunFromItsLock) {
    PseudoTerminal terminal;
    expect_in({}, [&] {
        const struct {
            const char* what;
            std::string made;
        } cases[] = {
            {"a folder", "mkdir /run/lock/LTMP.$$"},
            {"a link to a file", "ln -s /etc/hostname /run/lock/LTMP.$$"},
            {"a file", "touch /run/lock/LTMP.$$"},
        };
        for (const auto& c : cases) {
            Running run(run_on(terminal.path(), false, true, c.made));
            const std::string guessed = "/run/lock/LTMP." + std::to_string(run.pid());
            EXPECT_TRUE(testing::wait_until([&] { return read_file(terminal.lock()) == pid_text(run.pid()); }))
                << c.what << ": the lock names the run";
            run.send(SIGTERM);
            const Finished finished = run.wait();
            EXPECT_EQ(finished.signal, SIGTERM) << c.what << ": " << finished.err;
            EXPECT_EQ(finished.err, "") << c.what;
            struct stat theirs {};
            EXPECT_EQ(lstat(guessed.c_str(), &theirs), 0) << c.what << ": theirs left alone";
            std::remove(guessed.c_str());
        }
    });
}

// A lock folder that takes no lock: the run goes on, and says so once.
TEST(LockFolder, WhereNoLockCanBeKeptTheRunGoesOnAndSaysWhy) {
    PseudoTerminal terminal;
    const struct {
        const char* what;
        PrivateMount mount;
        const char* reason;
    } cases[] = {
        {"full", {"/run/lock", "mode=1777,size=4k", false, 4096}, "/run/lock: No space left on device"},
        {"read-only", {"/run/lock", "mode=1777", true}, "/run/lock: Read-only file system"},
        {"missing", {"/run", "mode=755"}, "/run/lock: No such file or directory"},
    };
    for (const auto& c : cases) {
        expect_in(c.mount, [&] {
            Running run(run_on(terminal.path(), false));
            EXPECT_TRUE(testing::wait_until([&] { return read_file(run.error_path()).find('\n') != std::string::npos; }))
                << c.what;
            EXPECT_FALSE(has_ended(run.pid())) << c.what << ": still running";
            run.send(SIGTERM);
            const Finished finished = run.wait();
            EXPECT_EQ(finished.signal, SIGTERM) << c.what;
            EXPECT_EQ(finished.err, "linepattern: " + terminal.path() + ": no lock kept (" + c.reason +
                                        "); programs such as cu will not see the port in use\n")
                << c.what;
        });
    }
}

// A stale lock of root's (a root picocom killed) in the sticky
// /run/lock: another user may not remove it, and is told which process
// it names and what removes it; --remove-stale-lock removes it, as root,
// and never a live run's.
TEST(LockFolder, AStaleLockOfRootsIsNamedAndRemovedOnlyWhileItIsStale) {
    PseudoTerminal terminal;
    expect_in({}, [&] {
        const pid_t stale = ended_process();
        std::ofstream(terminal.lock()) << pid_text(stale);
        const Finished refused = Running(run_on(terminal.path(), false, true)).wait();
        EXPECT_EQ(refused.exit_status, EX_NOPERM);
        EXPECT_EQ(refused.err, "linepattern: " + terminal.path() + ": the lock " + terminal.lock() + " names process " +
                                   std::to_string(stale) +
                                   ", which has ended, and this user may not remove it (Operation not permitted); "
                                   "remove it with: sudo linepattern --remove-stale-lock " + terminal.path() + "\n");
        EXPECT_EQ(read_file(terminal.lock()), pid_text(stale));

        const std::vector<std::string> remove = {"--remove-stale-lock", terminal.path()};
        const Finished removed = Running(program_with(remove)).wait();
        EXPECT_EQ(removed.exit_status, 0);
        EXPECT_EQ(removed.err, "linepattern: " + terminal.path() + ": removed the stale lock " + terminal.lock() +
                                   " of process " + std::to_string(stale) + ", which had ended\n");
        EXPECT_EQ(access(terminal.lock().c_str(), F_OK), -1);
        // By its bare name (pts/N), as a run takes it: the device under /dev.
        std::ofstream(terminal.lock()) << pid_text(stale);
        const Finished by_bare_name =
            Running(program_with({"--remove-stale-lock", terminal.path().substr(std::string("/dev/").size())})).wait();
        EXPECT_EQ(by_bare_name.exit_status, 0) << by_bare_name.err;
        EXPECT_EQ(access(terminal.lock().c_str(), F_OK), -1) << by_bare_name.err;
        const Finished none = Running(program_with(remove)).wait();
        EXPECT_EQ(none.exit_status, 0) << "no lock: nothing to do";
        EXPECT_EQ(none.err, "");

        Running run(run_on(terminal.path(), false, true));
        ASSERT_TRUE(testing::wait_until([&] { return read_file(terminal.lock()) == pid_text(run.pid()); }));
        const Finished live = Running(program_with(remove)).wait();
        EXPECT_EQ(live.exit_status, EX_TEMPFAIL);
        EXPECT_EQ(live.err, "linepattern: " + terminal.path() + ": in use by another program (process " +
                                std::to_string(run.pid()) + ", by its lock " + terminal.lock() + "); its lock stays\n");
        EXPECT_EQ(read_file(terminal.lock()), pid_text(run.pid())) << "a live run's lock stays";
        run.send(SIGTERM);
        EXPECT_EQ(run.wait().signal, SIGTERM);
    });
}

#else
TEST(LockFolder, NeedsTheModemLinesAndSlowRemovalShims) { GTEST_SKIP() << "built without the preload shims"; }
#endif

}  // namespace
}  // namespace linepattern
