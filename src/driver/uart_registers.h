// SPDX-License-Identifier: MIT
// The bits of the 8250's Line and Modem Control Registers that the
// program writes, as the UART's data sheet names them.
#pragma once

#include <cstdint>

namespace linepattern {

// Line Control Register: bit 6 is break control. With every other bit 0
// the word format is 5 data bits, 1 stop bit, no parity, DLAB off.
inline constexpr std::uint8_t lcr_break = 0x40;

// Modem Control Register: DTR, RTS, OUT1, OUT2 and loopback.
inline constexpr std::uint8_t mcr_dtr = 0x01;
inline constexpr std::uint8_t mcr_rts = 0x02;
inline constexpr std::uint8_t mcr_out1 = 0x04;
inline constexpr std::uint8_t mcr_out2 = 0x08;
inline constexpr std::uint8_t mcr_loop = 0x10;

}  // namespace linepattern
