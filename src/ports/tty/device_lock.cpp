// SPDX-License-Identifier: MIT
#include "ports/tty/device_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace linepattern {

namespace {

// The process ID a lock file holds, -1 if it holds none, 0 if there is no
// such file. (The old binary form, four bytes, is not written by anything
// that runs beside this program; it reads as no process ID.)
pid_t pid_in(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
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

// A file of this process's own, to be linked to the lock's name: the
// lock appears whole or not at all, never half written.
std::string own_file(const std::string& folder) {
    const std::string file = folder + "/LTMP." + std::to_string(getpid());
    ::unlink(file.c_str());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return {};
    char text[16];
    const int size = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
    const bool written = ::write(fd, text, static_cast<std::size_t>(size)) == size;
    ::fchmod(fd, 0644);  // readable by all, whatever the umask
    if (::close(fd) != 0 || !written) {
        ::unlink(file.c_str());
        return {};
    }
    return file;
}

}  // namespace

std::string lock_file_of(const std::string& folder, dev_t device, const std::string& kernel_name) {
    if (!kernel_name.empty()) return folder + "/LCK.." + kernel_name;
    char name[32];
    std::snprintf(name, sizeof name, "/LCK.%03u.%03u", major(device), minor(device));
    return folder + name;
}

pid_t lock_holder(const std::string& file) {
    const pid_t pid = pid_in(file);
    if (pid == -1) return -1;
    if (pid == 0 || pid == getpid() || !alive(pid)) return 0;
    return pid;
}

int take_device_lock(const std::string& file, DeviceLock& lock) {
    lock = DeviceLock{};
    const std::string folder = file.substr(0, file.rfind('/'));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const pid_t found = pid_in(file);
        if (const pid_t holder = lock_holder(file); holder != 0) {
            lock.holder = holder;
            lock.held_file = file;
            return EBUSY;
        }
        const std::string mine = own_file(folder);
        if (mine.empty()) return 0;  // no lock can be kept here
        // A stale lock (or one of an earlier process with this ID) goes,
        // if it is still the one seen stale.
        if (found != 0 && pid_in(file) == found) ::unlink(file.c_str());
        const int linked = ::link(mine.c_str(), file.c_str());
        const int link_error = errno;
        ::unlink(mine.c_str());
        if (linked == 0) {
            lock.file = file;
            return 0;
        }
        if (link_error != EEXIST) return 0;
        // Another program took it in between: look at it again.
    }
    lock.holder = -1;
    lock.held_file = file;
    return EBUSY;
}

void release_device_lock(DeviceLock& lock) {
    if (!lock.file.empty() && pid_in(lock.file) == getpid()) ::unlink(lock.file.c_str());
    lock.file.clear();
}

}  // namespace linepattern
