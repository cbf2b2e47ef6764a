// The DOS build's start-up and orderly end, around the drive cycle.
#include "platform/dos/run_time.h"

#include <cstddef>

#include "platform/dos/bios.h"

extern "C" [[noreturn]] void run_with_coprocessor();
extern "C" [[noreturn]] void run_with_software_reals();

namespace dos {

bool enhanced_keyboard;
bool standard_input_missing;

namespace {

bool break_checking_saved;
std::uint8_t saved_break_checking;

constexpr std::uint16_t standard_output = 1;
constexpr std::uint16_t standard_error = 2;
constexpr std::uint16_t psp_environment_segment = 0x2C;
constexpr std::uint8_t input_failure_status = 74;  // as on Linux (EX_IOERR)

// In code page 437: 0x94 is ö.
const char version_message[] = "DOS 2.10 oder h\x94here Version erforderlich\r\n";
const char input_failure_message[] = "LINEPAT: Fehler beim Lesen der Standardeingabe\r\n";

void write_text(std::uint16_t handle, const char* text, std::size_t length) {
    write_handle(handle, text, static_cast<std::uint16_t>(length));
}

// The enhanced keyboard service: a machine other than the PC (FFh) and the
// PCjr (FDh), whose BIOS flags an enhanced keyboard (0040:0096, bit 4).
bool has_enhanced_keyboard() {
    const std::uint8_t model = far_byte(0xF000, 0xFFFE);
    if (model == 0xFF || model == 0xFD) return false;
    return (far_byte(0x0040, 0x0096) & 0x10) != 0;
}

// Looks for an environment string beginning with "NO87=". Writes the rest
// after leading blanks, if not empty, with CR LF. True when found.
bool no87_message() {
    const std::uint16_t environment = far_word(data_segment(), psp_environment_segment);
    if (environment == 0) return false;
    static const char name[] = "NO87=";
    std::uint16_t at = 0;
    // The block: strings ending in a NUL each, and an empty one after them.
    while (far_byte(environment, at) != 0 && at < 0x8000) {
        std::uint16_t matched = 0;
        while (name[matched] != '\0' && far_byte(environment, static_cast<std::uint16_t>(at + matched)) == name[matched])
            ++matched;
        if (name[matched] == '\0') {
            std::uint16_t value = static_cast<std::uint16_t>(at + matched);
            while (far_byte(environment, value) == ' ' || far_byte(environment, value) == '\t') ++value;
            if (far_byte(environment, value) == 0) return true;
            char chunk[64];
            std::size_t used = 0;
            for (char c; (c = static_cast<char>(far_byte(environment, value))) != '\0'; ++value) {
                chunk[used++] = c;
                if (used == sizeof chunk) {
                    write_text(standard_output, chunk, used);
                    used = 0;
                }
            }
            write_text(standard_output, chunk, used);
            write_text(standard_output, "\r\n", 2);
            return true;
        }
        while (far_byte(environment, at) != 0) ++at;
        ++at;
    }
    return false;
}

}  // namespace

void switch_off_break_checking() {
    saved_break_checking = break_checking();
    break_checking_saved = true;
    set_break_checking(0);
}

void orderly_end(std::uint8_t status) {
    if (break_checking_saved) set_break_checking(saved_break_checking);
    terminate(status);
}

void input_failed() {
    write_text(standard_error, input_failure_message, sizeof input_failure_message - 1);
    orderly_end(input_failure_status);
}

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
    const bool software_reals = dos::no87_message();
    const bool coprocessor = dos::coprocessor_present();
    dos::enhanced_keyboard = dos::has_enhanced_keyboard();
    if (software_reals || !coprocessor) run_with_software_reals();
    run_with_coprocessor();
}

// What the compiler may call even in freestanding code.
extern "C" {

void* memcpy(void* to, const void* from, std::size_t count) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    while (count-- > 0) *out++ = *in++;
    return to;
}

void* memmove(void* to, const void* from, std::size_t count) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (out < in) return memcpy(to, from, count);
    while (count-- > 0) out[count] = in[count];
    return to;
}

void* memset(void* to, int value, std::size_t count) {
    auto* out = static_cast<unsigned char*>(to);
    while (count-- > 0) *out++ = static_cast<unsigned char>(value);
    return to;
}

int memcmp(const void* a, const void* b, std::size_t count) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (; count > 0; --count, ++x, ++y)
        if (*x != *y) return *x < *y ? -1 : 1;
    return 0;
}

}
