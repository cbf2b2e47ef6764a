// SPDX-License-Identifier: MIT
#include "driver/stop_key.h"

namespace linepattern {

bool input_redirected;

namespace {

constexpr std::uint8_t recognised_scan_codes[] = {
    59, 60, 61, 62, 63, 64, 65, 66, 67, 68,  // F1 to F10
    133, 134,                                // F11, F12
    71, 72, 73,                              // Home, Up, PgUp
    75, 77,                                  // Left, Right
    79, 80, 81,                              // End, Down, PgDn
    82, 83,                                  // Ins, Del
};

}  // namespace

bool recognised_scan_code(std::uint8_t scan) {
    for (const std::uint8_t known : recognised_scan_codes)
        if (known == scan) return true;
    return false;
}

}  // namespace linepattern
