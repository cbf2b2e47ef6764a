// SPDX-License-Identifier: MIT
// The two values every procedure of the driver shares. drive_cycle sets
// them once at its start; nothing changes them afterwards.
#pragma once

namespace linepattern {

// I/O address of the UART's Line Control Register; the Modem Control
// Register is addressed as port_address + 1.
extern float port_address;

// Seconds to pause after each frame, handed to pause_for by reference.
extern float pause_length;

inline constexpr float initial_port_address = 1019.0f;  // 0x3FB
inline constexpr float initial_pause_length = 0.1f;     // 0x3DCCCCCD

}  // namespace linepattern
