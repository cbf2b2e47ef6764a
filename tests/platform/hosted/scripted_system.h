// SPDX-License-Identifier: MIT
// The system during a run as a test scripts it: the keyboard with keys
// waiting, or redirected input with bytes; it counts what it is asked.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/hosted/host_system.h"

namespace linepattern::testing {

class ScriptedSystem final : public HostSystem {
public:
    StandardInput input = StandardInput::console;
    std::deque<Keystroke> keys;
    std::deque<std::uint8_t> bytes;
    int keys_asked = 0, keys_taken = 0, bytes_read = 0;

    StandardInput standard_input() const override { return input; }
    void act_on_events(OrderlyEnd&) override {}
    void switch_off_break_checking(OrderlyEnd&) override {}
    bool keystroke_waiting(OrderlyEnd&) override {
        ++keys_asked;
        return !keys.empty();
    }
    Keystroke take_keystroke() override {
        ++keys_taken;
        const Keystroke key = keys.front();
        keys.pop_front();
        return key;
    }
    InputByte read_input_byte(PortBackend&, OrderlyEnd&) override {
        ++bytes_read;
        if (bytes.empty()) return InputByte{true, 0};
        const std::uint8_t byte = bytes.front();
        bytes.pop_front();
        return InputByte{false, byte};
    }
    void restore() override {}
};

}  // namespace linepattern::testing
