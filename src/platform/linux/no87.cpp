/*
 * Prints the text that no87_message gives for a value, followed by CR LF; a null value or an empty
 * text prints nothing.
 */
#include "platform/linux/no87.h"

#include "platform/common/no87_rule.h"

namespace linepattern {

void write_no87_message(const char* value, std::FILE* out) {
    if (value == nullptr) return;
    const char* message = no87_message(value);
    if (*message == '\0') return;
    std::fputs(message, out);
    std::fputs("\r\n", out);
    std::fflush(out);
}

}  // namespace linepattern
