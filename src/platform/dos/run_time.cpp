// SPDX-License-Identifier: MIT
// The DOS build's run-time support around the drive cycle: the
// break-checking setting saved and given back, the orderly end, and the
// report of a failed read.
#include "platform/dos/run_time.h"

#include "platform/dos/bios.h"

namespace dos {

bool enhanced_keyboard;
bool standard_input_missing;

namespace {

bool break_checking_saved;
std::uint8_t saved_break_checking;

constexpr std::uint8_t input_failure_status = 74;  // as on Linux (EX_IOERR)

const char input_failure_message[] = "LINEPAT: Fehler beim Lesen der Standardeingabe\r\n";

}  // namespace

void write_text(std::uint16_t handle, const char* text, std::size_t length) {
    write_handle(handle, text, static_cast<std::uint16_t>(length));
}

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

// No memcpy, memmove, memset or memcmp here: nothing in the build calls
// them (nm -u of every object), and should the compiler start to, the
// link fails and says so.
