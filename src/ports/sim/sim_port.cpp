// SPDX-License-Identifier: MIT
#include "ports/sim/sim_port.h"

namespace linepattern {

PortResult SimPort::write_port(std::uint16_t, std::uint8_t, const LineLevels& lines) {
    lines_ = lines;
    device_.follow(lines);
    return {};
}

bool SimPort::device_outputs(DeviceOutputs& outputs) const {
    outputs = device_.outputs();
    return true;
}

// The plug's wires: an output not yet written reads as not asserted, as
// an input left open does on a real port.
PortResult SimPort::read_inputs(std::uint8_t& inputs) {
    inputs = 0;
    if (!loopback_) return {};
    if (lines_.dtr == Level::high) inputs |= input_dsr | input_dcd;
    if (lines_.rts == Level::high) inputs |= input_cts;
    return {};
}

}  // namespace linepattern
