// SPDX-License-Identifier: MIT
#include "ports/tty/stale_lock.h"

#include <errno.h>
#include <sys/stat.h>
#include <sysexits.h>

#include <cstring>

#include "ports/tty/device_lock.h"
#include "util/printable.h"

namespace linepattern {

std::string port_lock_file(const char* path, dev_t device, SerialCalls& calls) {
    const std::string folder = calls.lock_folder();
    if (folder.empty()) return {};
    // The name comes from the device's number rather than from the last part of `path`, so a by-id
    // link and /dev/ttyUSB0 lead to the same lock file.
    return lock_file_of(folder, device, calls.kernel_name(device, path));
}

int remove_stale_port_lock(const char* path, SerialCalls& calls, std::string& message) {
    const std::string shown = printable(path);
    struct stat named {};
    // stat follows links, so a by-id name is judged by the device it leads to.
    if (calls.stat(path, &named) != 0) {
        message = shown + ": no such device (" + std::strerror(errno) + ")";
        return EX_UNAVAILABLE;
    }
    // Must come before st_rdev is used below: that field means something only for a device node.
    if (!S_ISCHR(named.st_mode)) {
        message = shown + ": not a serial device";
        return EX_UNAVAILABLE;
    }
    const std::string file = port_lock_file(path, named.st_rdev, calls);
    // Where no lock is kept there is nothing to remove, which counts as success; `message` is not
    // written here, nor in the `none` case below.
    if (file.empty()) return 0;
    const std::string file_shown = printable(file.c_str());
    // Filled in by remove_stale_lock; the messages below take the process and the error from it.
    DeviceLock lock;
    switch (remove_stale_lock(file, lock)) {
        case StaleRemoval::none: return 0;
        case StaleRemoval::removed:
            message = shown + ": removed the stale lock " + file_shown + " of process " + std::to_string(lock.holder) +
                      ", which had ended";
            return 0;
        case StaleRemoval::live:
            // A lock that names no process gets the same answer as a live one, since nothing shows
            // that its owner has ended. Only the advice differs.
            if (lock.holder > 0) {
                message = shown + ": in use by another program (process " + std::to_string(lock.holder) +
                          ", by its lock " + file_shown + "); its lock stays";
            } else {
                message = shown + ": the lock " + file_shown +
                          " names no process; it stays (remove it by hand if no program uses the port)";
            }
            // A temporary failure, as for a busy lock folder: a later try may succeed. Missing
            // rights return EX_NOPERM instead, because trying again would not help.
            return EX_TEMPFAIL;
        case StaleRemoval::not_allowed:
            message = shown + ": cannot remove the stale lock " + file_shown + " of process " +
                      std::to_string(lock.holder) + ": " + std::strerror(lock.error) + "; run this as root";
            return EX_NOPERM;
        case StaleRemoval::folder_busy:
            message = shown + ": the lock folder is held by another program's takeover; try again";
            return EX_TEMPFAIL;
    }
    // Each case above returns, so only a value that matches none of them gets here.
    return EX_SOFTWARE;
}

}  // namespace linepattern
