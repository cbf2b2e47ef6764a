// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends for keys into PC keystrokes: one key
// each, however many bytes it takes.
//
//   a lone ESC                 Escape (27); Ctrl-[ sends the same byte
//   ESC [ ... final, ESC O x   a function, cursor or editing key: character
//                              code 0 and its PC scan code (F1 0,59; Up
//                              0,72), in its xterm, VT220 and Linux-console
//                              forms; any other sequence is an unknown key
//   ESC and any other byte     Alt and that key: an unknown extended key
//   a UTF-8 character          one keystroke, the code of its first byte
//   NUL (Ctrl-@)               0,3, as the PC gives Ctrl-2
//   any other byte             that character
//
// "Lone" means that no byte follows the ESC among the bytes at hand: the
// reader passes everything the terminal has sent so far, and a terminal
// sends each key's sequence in one piece.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/platform.h"

namespace linepattern {

// The scan code given to extended keys that no PC scan code stands for
// here; the stop test drops them.
inline constexpr std::uint8_t unknown_key_scan = 0xFF;

// Longest sequence taken whole; anything longer is cut off as unknown.
inline constexpr std::size_t longest_key_sequence = 32;

struct KeyDecoding {
    bool complete = false;  // false: the bytes at hand end inside a key
    Keystroke key{0, 0};
    std::size_t consumed = 0;
};

// Decodes the first key of `bytes` (at least one byte).
KeyDecoding decode_terminal_key(const std::uint8_t* bytes, std::size_t available);

}  // namespace linepattern
