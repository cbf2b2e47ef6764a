/*
 * Prints the NO87 message without its leading blanks; a null or all-blank value prints nothing,
 * not even the CR LF.
 */
#include "platform/posix/no87.h"

namespace linepattern {

void write_no87_message(const char* value, std::FILE* out) {
    if (value == nullptr) return;
    while (*value == ' ' || *value == '\t') ++value;
    if (*value == '\0') return;
    std::fputs(value, out);
    std::fputs("\r\n", out);
    std::fflush(out);
}

}  // namespace linepattern
