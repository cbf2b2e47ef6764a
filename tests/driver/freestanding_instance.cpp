// SPDX-License-Identifier: MIT
// The driver bound to a platform whose operations are left undefined, as
// the DOS build binds its own: compiled freestanding, this object may
// need nothing from outside but those operations.
#include "driver/drive_cycle.h"

struct BareMetal {
    void write_port(std::uint16_t port, std::uint8_t value);
    void begin_pause(float length);
    linepattern::ClockFields read_clock();
    linepattern::StopTestStart begin_stop_test();
    bool keystroke_waiting();
    linepattern::Keystroke take_keystroke();
    linepattern::InputByte read_input_byte();
    std::uint16_t device_info(int handle);
    void switch_off_break_checking();
    [[noreturn]] void end_program(int status);
};

void run(BareMetal& platform) {
    linepattern::stop_key_start_up(platform);
    linepattern::drive_cycle(platform);
}
