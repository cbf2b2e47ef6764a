// SPDX-License-Identifier: MIT
// The simulated port: a shift register on the wire, following the lines
// that each write drives. It needs no hardware, runs in real time, and
// is opened and traced exactly like every other port. With a loopback
// plug on it (sim:loopback) it reads inputs too, wired as the plug wires
// them: DSR and DCD to DTR, CTS to RTS.
#pragma once

#include "ports/port_backend.h"
#include "ports/sim/shift_register.h"

namespace linepattern {

class SimPort final : public PortBackend {
public:
    explicit SimPort(bool loopback = false) : loopback_(loopback) {}

    PortResult write_port(std::uint16_t port, std::uint8_t value, const LineLevels& lines) override;
    bool device_outputs(DeviceOutputs& outputs) const override;
    bool reads_inputs() const override { return loopback_; }
    PortResult read_inputs(std::uint8_t& inputs) override;

private:
    bool loopback_;
    LineLevels lines_;  // as the last write left them, for the plug
    ShiftRegister device_;
};

}  // namespace linepattern
