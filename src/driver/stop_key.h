// SPDX-License-Identifier: MIT
// The stop test: once a cycle, at most one key, never a wait at the
// keyboard. Escape ends the cycle; with standard input redirected, one
// byte of it is the key, and its end ends the program.
#pragma once

#include <cstdint>

#include "driver/platform.h"

namespace linepattern {

// The result of a key read: 0 bytes (no key, or a key dropped), 1 byte
// (a character, or a byte of redirected input), or 2 bytes (0 and the
// scan code of an extended key the read recognises).
struct KeyString {
    std::uint8_t length = 0;
    std::uint8_t bytes[2] = {0, 0};
};

inline constexpr std::uint8_t escape_code = 27;
inline constexpr KeyString escape_string{1, {escape_code, 0}};

constexpr bool operator==(const KeyString& a, const KeyString& b) {
    if (a.length != b.length) return false;
    for (int i = 0; i < a.length; ++i)
        if (a.bytes[i] != b.bytes[i]) return false;
    return true;
}

// Where keys come from, fixed at start-up for the whole run.
extern bool input_redirected;

// Device-information word of a handle: bit 7 a character device; for a
// character device, bit 0 console input and bit 1 console output.
inline constexpr std::uint16_t device_is_character = 0x80;
inline constexpr std::uint16_t device_is_console_input = 0x01;
inline constexpr std::uint16_t device_is_console_output = 0x02;

// A file, or a character device other than the console.
constexpr bool redirected_by(std::uint16_t device_info) {
    if ((device_info & device_is_character) == 0) return true;
    return (device_info & (device_is_console_input | device_is_console_output)) == 0;
}

// Character code 0 marks an extended key; so do 224 and 240 of the
// enhanced keyboard, where they come with a scan code. Code 0 with scan
// code 0 is the empty keystroke that Ctrl-Break leaves.
constexpr bool is_empty_keystroke(Keystroke key) { return key.character == 0 && key.scan == 0; }
constexpr bool is_extended_key(Keystroke key) {
    return key.character == 0 || ((key.character == 224 || key.character == 240) && key.scan != 0);
}

// The extended keys the read gives as two-character strings: F1 to F12,
// the cursor keys, Home, End, PgUp, PgDn, Ins and Del. Others are dropped.
bool recognised_scan_code(std::uint8_t scan);

// Start-up, before the drive cycle: where keys come from, and the
// operating system's break checking saved and switched off.
template <KeySource P>
void stop_key_start_up(P& platform) {
    input_redirected = redirected_by(platform.device_info(0));
    platform.switch_off_break_checking();
}

template <KeySource P>
KeyString read_key(P& platform) {
    if (input_redirected) {
        const InputByte input = platform.read_input_byte();
        if (input.end) platform.end_program(0);  // the break stays on
        return KeyString{1, {input.value, 0}};
    }
    for (;;) {
        if (!platform.keystroke_waiting()) return KeyString{};
        const Keystroke key = platform.take_keystroke();
        if (is_empty_keystroke(key)) continue;  // Ctrl-Break: costs nothing
        if (is_extended_key(key)) {
            if (recognised_scan_code(key.scan)) return KeyString{2, {0, key.scan}};
            return KeyString{};
        }
        return KeyString{1, {key.character, 0}};
    }
}

// The platform is told first that the stop test begins; where it ends
// the run there itself, no key is read, and the cycle ends as on Escape.
template <StopTest P>
bool stop_key_pressed(P& platform) {
    if (platform.begin_stop_test() == StopTestStart::end_run) return true;
    return read_key(platform) == escape_string;
}

}  // namespace linepattern
