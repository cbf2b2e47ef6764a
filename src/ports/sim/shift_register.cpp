// SPDX-License-Identifier: MIT
#include "ports/sim/shift_register.h"

namespace linepattern {

void ShiftRegister::follow(LineLevels lines) {
    if (lines.dtr == Level::high && clock_ != Level::high) {
        if (clock_ == Level::low) {
            outputs_.values = static_cast<std::uint16_t>(outputs_.values << 1 |
                                                         (lines.rts == Level::high ? 1u : 0u));
            outputs_.known = static_cast<std::uint16_t>(outputs_.known << 1 |
                                                        (lines.rts != Level::unknown ? 1u : 0u));
        } else {
            // From an unknown level nobody can tell whether the device saw
            // an edge, so nothing it holds is known any more.
            outputs_.known = 0;
        }
    }
    clock_ = lines.dtr;
}

}  // namespace linepattern
