// SPDX-License-Identifier: MIT
// The start-up of LINEPAT.COM, entered from start.S: the DOS version
// test, NO87, the coprocessor and the keyboard service, then the drive
// cycle built for the real arithmetic chosen.
#include <cstddef>

#include "platform/dos/bios.h"
#include "platform/dos/run_time.h"
#include "platform/no87_rule.h"

extern "C" [[noreturn]] void run_with_coprocessor();
extern "C" [[noreturn]] void run_with_software_reals();

namespace dos {

namespace {

constexpr std::uint16_t psp_environment_segment = 0x2C;

// In code page 437: 0x94 is ö.
const char version_message[] = "DOS 2.10 oder h\x94here Version erforderlich\r\n";

// The enhanced keyboard service: a machine other than the PC (FFh) and the
// PCjr (FDh), whose BIOS flags an enhanced keyboard (0040:0096, bit 4).
bool has_enhanced_keyboard() {
    const std::uint8_t model = far_byte(0xF000, 0xFFFE);
    if (model == 0xFF || model == 0xFD) return false;
    return (far_byte(0x0040, 0x0096) & 0x10) != 0;
}

// Text outside the program's segment, read a byte at a time.
struct FarText {
    std::uint16_t segment;
    std::uint16_t offset;
    char operator*() const { return static_cast<char>(far_byte(segment, offset)); }
    FarText& operator++() {
        ++offset;
        return *this;
    }
};

// Writes the message of a NO87 value with CR LF, if it is not empty.
void write_no87_message(FarText value) {
    FarText at = linepattern::no87_message(value);
    if (*at == '\0') return;
    char chunk[64];
    std::size_t used = 0;
    for (char c; (c = *at) != '\0'; ++at) {
        chunk[used++] = c;
        if (used == sizeof chunk) {
            write_text(standard_output, chunk, used);
            used = 0;
        }
    }
    write_text(standard_output, chunk, used);
    write_text(standard_output, "\r\n", 2);
}

// Looks through the environment block (strings ending in a NUL each, and
// an empty one after them) for NO87. True when it is there.
bool no87_set() {
    const std::uint16_t environment = far_word(data_segment(), psp_environment_segment);
    if (environment == 0) return false;
    FarText entry{environment, 0};
    while (*entry != '\0' && entry.offset < 0x8000) {
        FarText value = entry;
        if (linepattern::begins_with_no87(value)) {
            write_no87_message(value);
            return true;
        }
        while (*entry != '\0') ++entry;
        ++entry;
    }
    return false;
}

}  // namespace

}  // namespace dos

extern "C" [[noreturn]] void dos_main() {
    const dos::Version version = dos::version();
    // DOS 1.x has no version call and leaves AL at 0; an emulator set to
    // report 1.x answers 1.
    if (version.major < 2) dos::terminate_dos1();
    if (version.major == 2 && version.minor < 10) {
        dos::write_text(dos::standard_output, dos::version_message, sizeof dos::version_message - 1);
        dos::terminate(0);
    }
    const bool software_reals = dos::no87_set();
    const bool coprocessor = dos::coprocessor_present();
    dos::enhanced_keyboard = dos::has_enhanced_keyboard();
    if (software_reals || !coprocessor) run_with_software_reals();
    run_with_coprocessor();
}
