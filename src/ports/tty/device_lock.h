// SPDX-License-Identifier: MIT
// The UUCP lock of a serial device, as cu, minicom and picocom keep it:
// a file LCK..NAME in the lock folder (/run/lock) that holds its owner's
// process ID as ten characters and a newline (the HDB UUCP form).
//
// It is taken before the device is opened: opening a port another
// program uses raises its DTR and RTS (the kernel does so on every first
// open), even for root, whom TIOCEXCL lets through, so a check after the
// opening would come too late. NAME is the device's kernel name (ttyUSB0),
// found from the device number rather than the name given, so that every
// name of one device (a link in /dev/serial/by-id, a second device node
// in a container's /dev) comes to the same lock, and a port that cu or
// minicom holds is seen as in use. A device the kernel gives no name (a
// pseudo-terminal) takes the SVR4 form, LCK.MAJOR.MINOR (LCK.136.003).
//
// A lock whose process is gone is stale and taken over (device_lock.cpp
// gives the protocol). Where no lock can be kept (the folder missing,
// full, read-only or not the user's to write in) the run goes on without
// one, said in a line (the exclusive open and flock still guard the
// port), but a live lock there still refuses the port.
#pragma once

#include <sys/types.h>

#include <string>

namespace linepattern {

enum class LockOutcome {
    taken,       // `file` holds this process's ID
    not_kept,    // no lock can be kept here; `error` says why
    in_use,      // `holder` holds it by `held_file` (-1: a file that names no process)
    stale_kept,  // `held_file` names `holder`, which has ended, and this user may not remove it (`error`)
    folder_busy  // a takeover in the lock folder did not end in time
};

struct DeviceLock {
    std::string file;  // the lock file taken; empty when none is kept
    pid_t holder = 0;
    std::string held_file;
    int error = 0;
};

// The lock file's name for the device `device`, whose kernel name is
// `kernel_name` (empty if it has none).
std::string lock_file_of(const std::string& folder, dev_t device, const std::string& kernel_name);

// Takes the lock in `file` for this process.
LockOutcome take_device_lock(const std::string& file, DeviceLock& lock);

// The process that holds a live lock in `file`; 0 when there is none (no
// file, or a stale one), -1 when the file holds no process ID.
pid_t lock_holder(const std::string& file);

// Gives the lock up, if this process still holds it.
void release_device_lock(DeviceLock& lock);

enum class StaleRemoval {
    none,         // no lock file
    removed,      // it named `holder`, which had ended: removed
    live,         // `holder` lives (-1: the file names no process): left
    not_allowed,  // stale, but this user may not remove it (`error`)
    folder_busy   // a takeover in the lock folder did not end in time
};

// Removes the lock in `file` only if the process it names has ended,
// under the same takeover lock as take_device_lock.
StaleRemoval remove_stale_lock(const std::string& file, DeviceLock& lock);

}  // namespace linepattern
