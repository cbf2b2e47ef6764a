// SPDX-License-Identifier: MIT
#include "platform/hosted/no87.h"

#include <errno.h>

#include "platform/no87_rule.h"

namespace linepattern {

// A null value or an empty message writes nothing and returns 0. The flush brings out a failure
// that buffering would hide until later.
int write_no87_message(const char* value, std::FILE* out) {
    if (value == nullptr) return 0;
    const char* message = no87_message(value);
    if (*message == '\0') return 0;
    if (std::fputs(message, out) == EOF || std::fputs("\r\n", out) == EOF || std::fflush(out) != 0) {
        return errno;
    }
    return 0;
}

}  // namespace linepattern
