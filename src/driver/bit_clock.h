// SPDX-License-Identifier: MIT
// The two-wire synchronous link over the Modem Control Register:
// DTR (bit 0) is the clock, RTS (bit 1) the data. One bit is one pulse on
// DTR, a fall then a rise, while RTS holds the bit's value across both
// edges; RTS changes only while DTR is asserted.
#pragma once

#include <cstdint>

#include "driver/frame_table.h"
#include "driver/module_values.h"
#include "driver/platform.h"
#include "driver/port_number.h"
#include "driver/uart_registers.h"

namespace linepattern {

// Every write forms the MCR's port number anew from port_address; nothing
// is cached between writes. Always inline, so that the compiler sees the
// whole of a bit and the bit clock runs as fast as the writes can follow.
template <PortWriter P>
[[gnu::always_inline]] inline void write_modem_control(P& platform, std::uint8_t value) {
    platform.write_port(to_port_number(port_address + 1.0f), value);
}

template <PortWriter P>
void send_zero_bit(P& platform) {
    write_modem_control(platform, mcr_dtr);  // RTS off while DTR is asserted
    write_modem_control(platform, 0);        // falling edge of DTR
    write_modem_control(platform, mcr_dtr);  // rising edge: the device takes the bit
}

template <PortWriter P>
void send_one_bit(P& platform) {
    write_modem_control(platform, mcr_dtr | mcr_rts);
    write_modem_control(platform, mcr_rts);
    write_modem_control(platform, mcr_dtr | mcr_rts);
}

template <PortWriter P>
void send_frame(P& platform, PatternFrame frame) {
    for (int position = 0; position < bits_per_frame; ++position) {
        if (frame_bit(frame, position)) {
            send_one_bit(platform);
        } else {
            send_zero_bit(platform);
        }
    }
}

}  // namespace linepattern
