// SPDX-License-Identifier: MIT
// The 8250's Line and Modem Control Registers at the PC's first serial
// port, and the three lines they drive. Registers hold nothing known
// until first written: the program finds the port as it was.
#pragma once

#include <cstdint>

#include "driver/uart_registers.h"

namespace linepattern {

enum class Level : std::uint8_t { low, high, unknown };

struct LineLevels {
    Level txd = Level::unknown;  // high = mark (idle), low = space (break)
    Level dtr = Level::unknown;  // high = asserted
    Level rts = Level::unknown;  // high = asserted
};

inline constexpr std::uint16_t uart_base = 0x3F8;
inline constexpr std::uint16_t lcr_port = uart_base + 3;
inline constexpr std::uint16_t mcr_port = uart_base + 4;
// The Modem Status Register, read only by the line check.
inline constexpr std::uint16_t msr_port = uart_base + 6;

class UartLines {
public:
    // Takes a write to an I/O port number; writes elsewhere are lost, as
    // on a PC where nothing answers at that address.
    void write(std::uint16_t port, std::uint8_t value);

    LineLevels levels() const { return levels_; }

private:
    LineLevels levels_;
};

}  // namespace linepattern
