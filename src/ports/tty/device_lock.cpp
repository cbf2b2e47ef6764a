// SPDX-License-Identifier: MIT
// The protocol. Every program that keeps a lock must find, whatever the
// others do at the same moment, that the one who uses the port holds the
// lock file and that it names that one; and no lock that a live process
// has just taken may ever be removed.
//
//  1. The lock's text (ten characters and a newline) is written whole
//     into a temporary file of its own in the lock folder, made by
//     mkstemp: its name cannot be guessed, so nobody can make it first
//     (a file, a link, a folder of that name) to keep this program from
//     its lock.
//  2. The temporary file is link()ed to the lock's name. link never
//     replaces a file, so of any number of programs only one succeeds,
//     and the lock appears whole or not at all: a file read at any
//     moment names its owner, or is not there.
//  3. The one whose link succeeded reads the lock again: it names this
//     process, or someone outside the protocol removed it in between and
//     the whole begins again.
//  4. A link that failed because the lock is there: it is read. A live
//     process, or a file that names none (another program's lock half
//     written, or unknown to this program), means the port is in use.
//  5. A lock that names a process that has ended is stale. It is removed
//     only under the takeover lock, an flock on the lock folder itself
//     (nothing to leave behind, nothing that can go stale: the kernel
//     lets go of it when its process ends), held only for the moment of
//     removal. Under it the lock is read once more and removed only if
//     it still names that ended process: one that another start took
//     over in the meantime names a live one and stays. Then back to 2.
//     A fresh lock names a live process, so it is never removed.
//  6. The temporary file goes at the end, whatever came of it.
//
// A lock the user may not remove (a stale lock of root's in the sticky
// /run/lock) is reported with the process it names, for someone with the
// rights to remove it (linepattern --remove-stale-lock).
#include "ports/tty/device_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace linepattern {

namespace {

// The process ID a lock file holds, -1 if it holds none, 0 if there is no
// such file. (The old binary form, four bytes, is not written by anything
// that runs beside this program; it reads as no process ID.)
pid_t pid_in(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? 0 : -1;
    char text[32] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return -1;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || pid <= 0 || pid > 0x3FFFFFFF) return -1;
    while (*end == ' ' || *end == '\n') ++end;
    return *end == '\0' ? static_cast<pid_t>(pid) : -1;
}

bool alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Whether a lock naming `pid` is stale: its process has ended, or it is
// an earlier process's that had this process's ID.
bool stale(pid_t pid) { return pid > 0 && (pid == getpid() || !alive(pid)); }

std::string folder_of(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

// Step 1: the temporary file, holding this process's ID; empty with
// errno set when the folder takes none.
std::string own_file(const std::string& folder) {
    std::string name = folder + "/LTMP.XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return {};
    char text[16];
    const int size = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
    const ssize_t wrote = ::write(fd, text, static_cast<std::size_t>(size));
    int error = wrote == size ? 0 : wrote < 0 ? errno : ENOSPC;
    if (error == 0 && ::fchmod(fd, 0644) != 0) error = errno;  // readable by all, whatever the umask
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(name.c_str());
        errno = error;
        return {};
    }
    return name;
}

// Step 5's takeover lock: an flock on the folder, held while the object
// lives. Another holds it only for a moment; one that holds it on and on
// (a process stopped in the middle) is waited for about two seconds.
class TakeoverLock {
public:
    explicit TakeoverLock(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            const timespec pause{0, 10'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    ~TakeoverLock() {
        if (fd_ >= 0) ::close(fd_);  // lets go of the flock
    }
    TakeoverLock(const TakeoverLock&) = delete;
    TakeoverLock& operator=(const TakeoverLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// Step 5: removes the lock `file` if it still names `pid`, stale, under
// the takeover lock.
StaleRemoval remove_if_still_stale(const std::string& file, pid_t pid, DeviceLock& lock) {
    const TakeoverLock takeover(folder_of(file));
    if (!takeover.held()) return StaleRemoval::folder_busy;
    const pid_t now = pid_in(file);
    if (now == 0) return StaleRemoval::none;
    if (now != pid || !stale(now)) {
        lock.holder = now;
        return StaleRemoval::live;
    }
    if (::unlink(file.c_str()) != 0) {
        if (errno == ENOENT) return StaleRemoval::none;
        lock.error = errno;
        return StaleRemoval::not_allowed;
    }
    return StaleRemoval::removed;
}

// Steps 2 to 5 with the temporary file `mine`.
LockOutcome link_lock(const std::string& mine, const std::string& file, DeviceLock& lock) {
    // Each turn ends in the lock taken, or found held, or a stale one
    // removed: a few turns are enough unless others keep removing it.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (::link(mine.c_str(), file.c_str()) == 0) {
            if (pid_in(file) == getpid()) {
                lock.file = file;
                return LockOutcome::taken;
            }
            continue;  // removed under this process (step 3)
        }
        if (errno != EEXIST) {
            lock.error = errno;
            return LockOutcome::not_kept;
        }
        const pid_t found = pid_in(file);
        if (found == 0) continue;  // gone in between
        lock.held_file = file;
        if (!stale(found)) {
            lock.holder = found;
            return LockOutcome::in_use;
        }
        switch (remove_if_still_stale(file, found, lock)) {
            case StaleRemoval::none:
            case StaleRemoval::removed: break;
            case StaleRemoval::live: return LockOutcome::in_use;
            case StaleRemoval::not_allowed: lock.holder = found; return LockOutcome::stale_kept;
            case StaleRemoval::folder_busy: return LockOutcome::folder_busy;
        }
    }
    lock.holder = -1;
    lock.held_file = file;
    return LockOutcome::in_use;
}

}  // namespace

std::string lock_file_of(const std::string& folder, dev_t device, const std::string& kernel_name) {
    if (!kernel_name.empty()) return folder + "/LCK.." + kernel_name;
    char name[32];
    std::snprintf(name, sizeof name, "/LCK.%03u.%03u", major(device), minor(device));
    return folder + name;
}

LockOutcome take_device_lock(const std::string& file, DeviceLock& lock) {
    lock = DeviceLock{};
    const std::string mine = own_file(folder_of(file));
    if (mine.empty()) {
        lock.error = errno;
        // A live lock refuses the port even where none can be kept.
        if (const pid_t found = pid_in(file); found != 0 && !stale(found)) {
            lock.holder = found;
            lock.held_file = file;
            return LockOutcome::in_use;
        }
        return LockOutcome::not_kept;
    }
    const LockOutcome outcome = link_lock(mine, file, lock);
    ::unlink(mine.c_str());  // step 6
    return outcome;
}

pid_t lock_holder(const std::string& file) {
    const pid_t pid = pid_in(file);
    return stale(pid) ? 0 : pid;
}

void release_device_lock(DeviceLock& lock) {
    if (!lock.file.empty() && pid_in(lock.file) == getpid()) ::unlink(lock.file.c_str());
    lock.file.clear();
}

StaleRemoval remove_stale_lock(const std::string& file, DeviceLock& lock) {
    lock = DeviceLock{};
    lock.held_file = file;
    const pid_t found = pid_in(file);
    lock.holder = found;
    if (found == 0) return StaleRemoval::none;
    if (!stale(found)) return StaleRemoval::live;
    const StaleRemoval removal = remove_if_still_stale(file, found, lock);
    if (removal != StaleRemoval::live) lock.holder = found;
    return removal;
}

}  // namespace linepattern
