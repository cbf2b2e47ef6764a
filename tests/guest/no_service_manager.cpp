// SPDX-License-Identifier: MIT
// The guests' static program runs under no service manager (their init
// is a shell script), and Debian has no static libsystemd to link: it
// has none to tell.
#include "platform/hosted/start_up_steps.h"

namespace linepattern {

std::unique_ptr<ServiceManager> open_service_manager() { return nullptr; }

}  // namespace linepattern
