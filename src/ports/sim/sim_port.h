// SPDX-License-Identifier: MIT
// The simulated port: the UART's control registers and lines, with a
// shift register on the wire. It needs no hardware, runs in real time,
// and is opened and traced exactly like every other port.
#pragma once

#include "ports/port_backend.h"
#include "ports/uart_lines.h"
#include "ports/sim/shift_register.h"

namespace linepattern {

class SimPort final : public PortBackend {
public:
    int write_port(std::uint16_t port, std::uint8_t value) override;
    bool device_outputs(DeviceOutputs& outputs) const override;

    LineLevels lines() const { return lines_.levels(); }

private:
    UartLines lines_;
    ShiftRegister device_;
};

}  // namespace linepattern
