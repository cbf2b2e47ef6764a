/*
 * Turns a Win32 error code into one printable phrase, without the closing full stop and line
 * break, so that it fits inside a longer message.
 */
#include "ports/com/system_message.h"

#include "ports/printable.h"

namespace linepattern {

std::string system_message(DWORD error) {
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                        0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.')) {
        message.pop_back();
    }
    // FormatMessage returns 0 for a code it has no text for: code 99999 would then read "error
    // 99999".
    if (message.empty()) return formatted("error %lu", static_cast<unsigned long>(error));
    return printable(message.c_str());
}

}  // namespace linepattern
