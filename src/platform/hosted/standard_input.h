// SPDX-License-Identifier: MIT
// What standard input is, as each hosted platform finds it, and the one
// place where that becomes the driver's device-information word.
#pragma once

#include <cstdint>

#include "driver/stop_key.h"

namespace linepattern {

enum class StandardInput {
    not_a_device,  // a file, a pipe, a socket
    other_device,  // a character device other than the console (NUL, /dev/null)
    console,       // the console (on Linux the controlling terminal): keys come from it
    // Open but not readable (nohup's): no key and no byte will come; only
    // a signal or the cycle count ends the run.
    no_input,
};

constexpr std::uint16_t device_info_of(StandardInput input) {
    switch (input) {
        case StandardInput::not_a_device: return 0;
        case StandardInput::other_device: return device_is_character;
        case StandardInput::console:
        case StandardInput::no_input:  // the keyboard's way, where no key comes
            return device_is_character | device_is_console_input | device_is_console_output;
    }
    return 0;
}

}  // namespace linepattern
