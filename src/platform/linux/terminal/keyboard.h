// SPDX-License-Identifier: MIT
// Keystrokes from the terminal on standard input, decoded one at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/platform.h"
#include "platform/linux/terminal/terminal_keys.h"

namespace linepattern {

class Keyboard {
public:
    explicit Keyboard(int fd = 0) : fd_(fd) {}

    // Reads whatever the terminal has sent, without waiting, and tells
    // whether a whole key is at hand. Returns false with `error` set when
    // the read fails.
    bool keystroke_waiting(int& error);

    // The key found by keystroke_waiting, taken out of the buffer.
    Keystroke take_keystroke();

    // Whether the terminal has hung up: no key will ever come.
    bool hung_up() const { return hung_up_; }

private:
    int read_available();

    int fd_;
    std::uint8_t buffer_[2 * longest_key_sequence] = {};
    std::size_t used_ = 0;
    KeyDecoding next_{};
    bool hung_up_ = false;
};

}  // namespace linepattern
