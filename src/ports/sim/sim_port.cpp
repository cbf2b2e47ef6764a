// SPDX-License-Identifier: MIT
#include "ports/sim/sim_port.h"

namespace linepattern {

PortResult SimPort::write_port(std::uint16_t, std::uint8_t, const LineLevels& lines) {
    device_.follow(lines);
    return {};
}

bool SimPort::device_outputs(DeviceOutputs& outputs) const {
    outputs = device_.outputs();
    return true;
}

}  // namespace linepattern
