// SPDX-License-Identifier: MIT
// The simulated port: a shift register on the wire, following the lines
// that each write drives. It needs no hardware, runs in real time, and
// is opened and traced exactly like every other port.
#pragma once

#include "ports/port_backend.h"
#include "ports/sim/shift_register.h"

namespace linepattern {

class SimPort final : public PortBackend {
public:
    PortResult write_port(std::uint16_t port, std::uint8_t value, const LineLevels& lines) override;
    bool device_outputs(DeviceOutputs& outputs) const override;

private:
    ShiftRegister device_;
};

}  // namespace linepattern
