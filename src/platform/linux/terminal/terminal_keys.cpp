// SPDX-License-Identifier: MIT
#include "platform/linux/terminal/terminal_keys.h"

#include <cstring>

namespace linepattern {

namespace {

constexpr std::uint8_t esc = 27;
constexpr std::uint8_t escape_scan = 1;
constexpr std::uint8_t ctrl_2_scan = 3;

// The recognised sequences, as the bytes after the ESC.
struct KnownSequence {
    const char* after_esc;
    std::uint8_t scan;
};

constexpr KnownSequence known_sequences[] = {
    // Cursor keys, Home and End: xterm's normal and application modes,
    // VT220 and the Linux console.
    {"[A", 72}, {"[B", 80}, {"[C", 77}, {"[D", 75}, {"[H", 71}, {"[F", 79},
    {"OA", 72}, {"OB", 80}, {"OC", 77}, {"OD", 75}, {"OH", 71}, {"OF", 79},
    {"[1~", 71}, {"[4~", 79}, {"[7~", 71}, {"[8~", 79},
    // Editing keys.
    {"[2~", 82}, {"[3~", 83}, {"[5~", 73}, {"[6~", 81},
    // F1 to F4: xterm, VT220; F1 to F5: the Linux console.
    {"OP", 59}, {"OQ", 60}, {"OR", 61}, {"OS", 62},
    {"[11~", 59}, {"[12~", 60}, {"[13~", 61}, {"[14~", 62}, {"[15~", 63},
    {"[[A", 59}, {"[[B", 60}, {"[[C", 61}, {"[[D", 62}, {"[[E", 63},
    // F6 to F12.
    {"[17~", 64}, {"[18~", 65}, {"[19~", 66}, {"[20~", 67}, {"[21~", 68},
    {"[23~", 133}, {"[24~", 134},
};

bool is_final_byte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool is_parameter_byte(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate_byte(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool is_continuation_byte(std::uint8_t b) { return (b & 0xC0) == 0x80; }

KeyDecoding incomplete() { return KeyDecoding{}; }

KeyDecoding key(std::uint8_t character, std::uint8_t scan, std::size_t consumed) {
    return KeyDecoding{true, Keystroke{character, scan}, consumed};
}

KeyDecoding unknown_key(std::size_t consumed) { return key(0, unknown_key_scan, consumed); }

// An escape sequence of `length` bytes, ESC included: known, or unknown.
KeyDecoding sequence(const std::uint8_t* bytes, std::size_t length) {
    for (const KnownSequence& known : known_sequences) {
        if (std::strlen(known.after_esc) == length - 1 &&
            std::memcmp(known.after_esc, bytes + 1, length - 1) == 0) {
            return key(0, known.scan, length);
        }
    }
    return unknown_key(length);
}

KeyDecoding decode_character(const std::uint8_t* bytes, std::size_t available) {
    const std::uint8_t lead = bytes[0];
    if (lead == 0) return key(0, ctrl_2_scan, 1);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    for (std::size_t at = 1; at < length; ++at) {
        if (at == available) return incomplete();
        // Not UTF-8 after all: the first byte is a key of its own.
        if (!is_continuation_byte(bytes[at])) return key(lead, 0, 1);
    }
    return key(lead, 0, length);
}

// ESC [ parameters intermediates final, or the console's ESC [ [ letter.
KeyDecoding decode_control_sequence(const std::uint8_t* bytes, std::size_t available) {
    std::size_t at = 2;
    if (at < available && bytes[at] == '[') {
        if (at + 1 == available) return incomplete();
        if (is_final_byte(bytes[at + 1])) return sequence(bytes, at + 2);
        return unknown_key(at + 1);
    }
    // Bounded, so that a key is decided by its first bytes alone, however
    // many follow it.
    while (at < available && at < longest_key_sequence && is_parameter_byte(bytes[at])) ++at;
    while (at < available && at < longest_key_sequence && is_intermediate_byte(bytes[at])) ++at;
    if (at == longest_key_sequence) return unknown_key(at);
    if (at == available) return incomplete();
    if (is_final_byte(bytes[at])) return sequence(bytes, at + 1);
    // A byte that cannot belong to the sequence ends it, unknown, and
    // starts the next key: an ESC here is never swallowed.
    return unknown_key(at);
}

}  // namespace

KeyDecoding decode_terminal_key(const std::uint8_t* bytes, std::size_t available) {
    if (bytes[0] != esc) return decode_character(bytes, available);
    if (available == 1) return key(esc, escape_scan, 1);
    const std::uint8_t next = bytes[1];
    if (next == '[') return decode_control_sequence(bytes, available);
    if (next == 'O') {
        if (available == 2) return incomplete();
        if (is_final_byte(bytes[2])) return sequence(bytes, 3);
        return unknown_key(2);  // Alt+O
    }
    if (next == esc) {
        // Alt and a key that itself begins with ESC: Alt+Esc, or Alt and
        // a function or cursor key (ESC ESC [ A).
        if (available > 2 && (bytes[2] == '[' || bytes[2] == 'O')) {
            const KeyDecoding inner = decode_terminal_key(bytes + 1, available - 1);
            return inner.complete ? unknown_key(1 + inner.consumed) : inner;
        }
        return unknown_key(2);
    }
    const KeyDecoding inner = decode_character(bytes + 1, available - 1);
    return inner.complete ? unknown_key(1 + inner.consumed) : inner;
}

}  // namespace linepattern
