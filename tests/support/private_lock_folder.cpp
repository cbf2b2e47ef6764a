// SPDX-License-Identifier: MIT
#include "support/private_lock_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace linepattern::testing {

namespace {

// Makes the file with a single write call and counts a short write as failure, so a tmpfs too
// small for `bytes` gives false and with_private_mount's child exits with 77.
bool fill(const std::string& folder, long bytes) {
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::vector<char> zeros(static_cast<std::size_t>(bytes), 0);
    const bool written = write(fd, zeros.data(), zeros.size()) == static_cast<ssize_t>(zeros.size());
    close(fd);
    return written;
}

}  // namespace

int with_private_mount(const PrivateMount& mount, const std::function<void()>& body) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // A namespace of mounts only: the processes the body starts are
        // the machine's, with their own users and IDs.
        if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) _exit(77);
        // Where / is a shared mount, the tmpfs below would spread to the machine's own namespace;
        // making the whole tree private first prevents that.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        if (::mount("tmpfs", mount.target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, mount.options.c_str()) != 0) _exit(77);
        if (mount.filler > 0 && !fill(mount.target, mount.filler)) _exit(77);
        // Read-only comes last, by a remount, because fill has to create its file first.
        if (mount.read_only &&
            ::mount(nullptr, mount.target.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
            _exit(77);
        }
        body();
        std::fflush(stdout);
        // _exit skips the exit handlers and static destructors inherited from the parent, and
        // stdio's flush with them, hence the fflush before it.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    // A body that dies by a signal, a crash for instance, counts as a failure.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

}  // namespace linepattern::testing
