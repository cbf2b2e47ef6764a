// SPDX-License-Identifier: MIT
// The kernel's name of a character device (ttyUSB0), which names its
// UUCP lock: every program that locks the device must come to the same
// name, whatever name of the device it was given.
#pragma once

#include <sys/types.h>

#include <string>

namespace linepattern {

// The name from sysfs under `sys`: /sys/dev/char/MAJOR:MINOR links to the
// device's folder, named as the kernel names it; a device sysfs lists no
// name for (a pty) has none. Where sysfs is hidden (not mounted, or kept
// from a service), the name of a device node of that number directly in
// `dev` (one named tty... first), or `path`'s own when it leads to one
// there. Empty where none is found.
std::string kernel_name_of(dev_t device, const std::string& path, const std::string& sys = "/sys",
                           const std::string& dev = "/dev");

}  // namespace linepattern
