// SPDX-License-Identifier: MIT
// The system console: the devices the kernel writes its console to
// (often the first serial port of a server or a small board, booted with
// console=ttyS0). Such a port is never taken: the cycle would hold the
// console in break at 5 bits, raw, against the kernel and a getty on it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace linepattern {

// The devices of the console: /dev/console itself (5:1) and each device
// /proc/consoles lists (the text of that file: its last field on each
// line is the device's major:minor).
std::vector<dev_t> console_devices_of(const std::string& proc_consoles);

// The console's devices, and whether the system told them: where it did
// not, any port might be the console.
struct ConsoleDevices {
    bool known = false;
    std::vector<dev_t> devices = {};  // /dev/console's (5:1) at least
};

// Those of this system, from /proc/consoles under `proc`, or where that
// is hidden (systemd's ProcSubset=pid, a container's masked /proc) from
// the names in /sys/class/tty/console/active under `sys`, each with its
// number in /sys/class/tty/NAME/dev.
ConsoleDevices system_console_devices(const std::string& proc = "/proc", const std::string& sys = "/sys");

bool is_console(dev_t device, const std::vector<dev_t>& consoles);

// A device number written as the kernel writes it ("4:64"), nothing else.
bool device_number_of(const std::string& text, dev_t& device);

}  // namespace linepattern
