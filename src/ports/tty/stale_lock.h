// SPDX-License-Identifier: MIT
// The UUCP lock of a port named by its path, and the removal of one its
// process left behind, for whoever has the rights the user lacks: a
// stale lock of root's in the sticky /run/lock is no other user's to
// remove (linepattern --remove-stale-lock, which the service's unit runs
// with full rights before each start).
#pragma once

#include <sys/types.h>

#include <string>

#include "ports/tty/serial_calls.h"

namespace linepattern {

// The lock file of the device `device` that `path` names, in the seam's
// lock folder; empty where no lock is kept.
std::string port_lock_file(const char* path, dev_t device, SerialCalls& calls);

// Removes the lock of the port `path` if the process it names has ended;
// a live one's, or one that names no process, stays. Returns 0 (removed,
// or none there), or a sysexits status; `message` is the one line to
// show, or empty.
int remove_stale_port_lock(const char* path, SerialCalls& calls, std::string& message);

}  // namespace linepattern
