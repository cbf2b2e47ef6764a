// SPDX-License-Identifier: MIT
// The service manager that started the program (systemd on Linux), told
// how the run goes as a list of assignments, "READY=1\nSTATUS=...". Each
// system makes its own (open_service_manager, start_up_steps.h); when
// nothing manages the program there is none, and nothing is told.
#pragma once

#include <string>

namespace linepattern {

class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    // One notice: assignments, one a line. A notice that cannot be sent
    // is dropped: the pattern does not stop for it.
    virtual void notify(const std::string& assignments) = 0;
};

}  // namespace linepattern
