// SPDX-License-Identifier: MIT
// systemd as the service manager (start_up_steps.h): libsystemd's
// sd_notify, which speaks its protocol on the socket that NOTIFY_SOCKET
// names. A library of its own in the build: the guests' statically
// linked program has no libsystemd to link (Debian ships no static one).
#include <systemd/sd-daemon.h>

#include <cstdlib>
#include <memory>

#include "platform/hosted/start_up_steps.h"

namespace linepattern {

namespace {

class Systemd final : public ServiceManager {
public:
    // The variable stays set (0): nothing is started that should not see
    // it, and every notice of the run goes to the same socket.
    void notify(const std::string& assignments) override { (void)sd_notify(0, assignments.c_str()); }
};

}  // namespace

// Outside a service of Type=notify there is no socket, and the run is
// what it always was: nothing is made and nothing sent.
std::unique_ptr<ServiceManager> open_service_manager() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    if (socket == nullptr || *socket == '\0') return nullptr;
    return std::make_unique<Systemd>();
}

}  // namespace linepattern
