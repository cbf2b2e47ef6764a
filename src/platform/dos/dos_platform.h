// SPDX-License-Identifier: MIT
// The driver's platform on DOS: the PC's services, as the program was
// written for them. Included by the program once for the coprocessor and
// once for software real arithmetic.
#pragma once

#include <cstdint>

#include "driver/platform.h"
#include "platform/dos/bios.h"
#include "platform/dos/run_time.h"

namespace linepattern {

class DosPlatform {
public:
    void write_port(std::uint16_t port, std::uint8_t value) { dos::out_byte(port, value); }

    ClockFields read_clock() {
        const dos::Time time = dos::time_of_day();
        return ClockFields{time.hour, time.minute, time.second, time.hundredths};
    }

    // Nothing to tell the PC: the pause is a busy wait, and the stop test
    // reads its key. Both compile to nothing.
    void begin_pause(float) {}
    StopTestStart begin_stop_test() { return StopTestStart::read_key; }

    bool keystroke_waiting() { return dos::keystroke_waiting(dos::enhanced_keyboard); }

    Keystroke take_keystroke() {
        const std::uint16_t key = dos::take_keystroke(dos::enhanced_keyboard);
        return Keystroke{static_cast<std::uint8_t>(key & 0xFF), static_cast<std::uint8_t>(key >> 8)};
    }

    InputByte read_input_byte() {
        if (dos::standard_input_missing) return InputByte{true, 0};
        std::uint8_t byte = 0;
        const int got = dos::read_handle(0, &byte, 1);
        if (got < 0) dos::input_failed();
        return InputByte{got == 0, byte};
    }

    std::uint16_t device_info(int handle) {
        std::uint16_t info = 0;
        if (!dos::device_info(static_cast<std::uint16_t>(handle), info)) {
            // Not open: a file that is empty, as on Linux.
            if (handle == 0) dos::standard_input_missing = true;
            return 0;
        }
        return info;
    }

    void switch_off_break_checking() { dos::switch_off_break_checking(); }

    [[noreturn]] void end_program(int status) { dos::orderly_end(static_cast<std::uint8_t>(status)); }
};

static_assert(Platform<DosPlatform>);

}  // namespace linepattern
