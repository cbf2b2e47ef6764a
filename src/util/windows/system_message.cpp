// SPDX-License-Identifier: MIT
#include "util/windows/system_message.h"

#include "util/printable.h"
#include "util/windows/wide_text.h"

namespace linepattern {

// Turns a Windows error number into text fit for the middle of a one-line message: the system's
// wording goes to UTF-8, loses its closing full stop and line break, and is escaped by printable.
std::string system_message(DWORD error) {
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text / sizeof text[0], nullptr);
    std::string message = utf8_of(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.')) {
        message.pop_back();
    }
    // Where no wording is left, the number itself is shown.
    if (message.empty()) return formatted("error %lu", static_cast<unsigned long>(error));
    return printable(message.c_str());
}

}  // namespace linepattern
