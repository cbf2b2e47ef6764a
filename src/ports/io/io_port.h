// SPDX-License-Identifier: MIT
// The 8250 UART at 0x3F8 itself, written with OUT instructions as on the
// PC: no system call per write. Needs x86, and root or CAP_SYS_RAWIO for
// ioperm(); no kernel driver or getty may use the port meanwhile. Its
// inputs are the Modem Status Register's, read with an IN.
#pragma once

#include <cstddef>

#include "ports/io/io_calls.h"
#include "ports/port_backend.h"

namespace linepattern {

class IoPort final : public PortBackend {
public:
    explicit IoPort(IoCalls& calls) : calls_(calls) {}
    PortResult write_port(std::uint16_t port, std::uint8_t value, const LineLevels& lines) override;
    bool reads_inputs() const override { return true; }
    PortResult read_inputs(std::uint8_t& inputs) override;

private:
    IoCalls& calls_;
};

using GiveUpRoot = int (*)(char* message, std::size_t size);

// Asks for exactly the three registers (LCR, MCR and MSR), then gives up what
// rights it has beyond the user's through `give_up_root`, the platform's
// own: those of a setuid or setgid install, or, when started through
// sudo, root for the user who ran sudo.
PortOpening open_io_port(IoCalls* calls, GiveUpRoot give_up_root);

}  // namespace linepattern
