// SPDX-License-Identifier: MIT
// The device on the simulated wire: a 16-bit shift register that shifts
// in RTS at each rising edge of DTR. After sixteen edges the first bit
// shifted in is the most significant output, Q15.
#pragma once

#include "ports/port_backend.h"
#include "ports/uart_lines.h"

namespace linepattern {

class ShiftRegister {
public:
    // Follows the lines after a register write.
    void follow(LineLevels lines);

    DeviceOutputs outputs() const { return outputs_; }

private:
    Level clock_ = Level::unknown;
    DeviceOutputs outputs_;  // nothing known before the first shifts
};

}  // namespace linepattern
