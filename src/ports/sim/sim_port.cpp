// SPDX-License-Identifier: MIT
#include "ports/sim/sim_port.h"

namespace linepattern {

int SimPort::write_port(std::uint16_t port, std::uint8_t value) {
    lines_.write(port, value);
    device_.follow(lines_.levels());
    return 0;
}

bool SimPort::device_outputs(DeviceOutputs& outputs) const {
    outputs = device_.outputs();
    return true;
}

}  // namespace linepattern
