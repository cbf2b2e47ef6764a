// SPDX-License-Identifier: MIT
// Windows' HostSystem on a given standard input, for tests: open_host_system
// makes it on the process's own, with the console's own events.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/hosted/host_system.h"
#include "platform/windows/console_input.h"

namespace linepattern {

std::unique_ptr<HostSystem> open_windows_system(HANDLE input, ConsoleEvents* events = nullptr);

}  // namespace linepattern
