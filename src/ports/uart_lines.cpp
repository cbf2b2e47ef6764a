// SPDX-License-Identifier: MIT
#include "ports/uart_lines.h"

namespace linepattern {

namespace {

// Follows writes to the two registers and keeps the line levels they imply; a write changes only
// its own register's lines.
Level level_of(bool high) { return high ? Level::high : Level::low; }

}  // namespace

void UartLines::write(std::uint16_t port, std::uint8_t value) {
    if (port == lcr_port) {
        // Inverted: a set break bit holds TxD low.
        levels_.txd = level_of((value & lcr_break) == 0);
    } else if (port == mcr_port) {
        levels_.dtr = level_of((value & mcr_dtr) != 0);
        levels_.rts = level_of((value & mcr_rts) != 0);
    }
}

}  // namespace linepattern
