// SPDX-License-Identifier: MIT
// The whole control flow of the program's own logic: the break on TxD,
// the four frames with a pause after each, cycle after cycle, and the
// release of the break at the end.
#pragma once

#include <cstdint>

#include "driver/bit_clock.h"
#include "driver/frame_table.h"
#include "driver/module_values.h"
#include "driver/pause.h"
#include "driver/platform.h"
#include "driver/port_number.h"
#include "driver/stop_key.h"
#include "driver/uart_registers.h"

namespace linepattern {

// The two Line Control Register values: the break on, and off again.
inline constexpr std::uint8_t lcr_break_on = lcr_break;
inline constexpr std::uint8_t lcr_break_off = 0x00;

template <PortWriter P>
void write_line_control(P& platform, std::uint8_t value) {
    platform.write_port(to_port_number(port_address), value);
}

// One cycle: each frame of frame_table in order, a pause after each.
template <Platform P>
void send_cycle(P& platform) {
    for (const PatternFrame& frame : frame_table) {
        send_frame(platform, frame);
        pause_for(platform, pause_length);
    }
}

// Does not return: it ends the process through end_program, after the
// stop test has read Escape, or inside the stop test at the end of
// redirected input.
template <Platform P>
void drive_cycle(P& platform) {
    port_address = initial_port_address;
    pause_length = initial_pause_length;
    write_line_control(platform, lcr_break_on);
    do {
        send_cycle(platform);
    } while (!stop_key_pressed(platform));
    write_line_control(platform, lcr_break_off);
    platform.end_program(0);
}

}  // namespace linepattern
