// SPDX-License-Identifier: MIT
#include "util/printable.h"

#include <cstdio>

namespace linepattern {

namespace {

// The length of a valid UTF-8 sequence of a printable character at
// `text`, or 0: overlong forms, surrogates and the C1 controls
// (U+0080 to U+009F) are not.
std::size_t printable_utf8(const unsigned char* text) {
    const unsigned char lead = text[0];
    std::size_t length = 0;
    unsigned long code = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, so they are left out here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    for (std::size_t at = 1; at < length; ++at) {
        // The terminating null fails this test too, so a sequence cut short by the end of the
        // string is never read past it.
        if ((text[at] & 0xC0) != 0x80) return 0;
        code = code << 6 | (text[at] & 0x3Fu);
    }
    // Indexed by length: E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
    const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (code <= 0x9F) return 0;
    return length;
}

}  // namespace

std::string printable(const char* name, Backslash backslash) {
    std::string out;
    const auto* text = reinterpret_cast<const unsigned char*>(name);
    while (*text != '\0') {
        const unsigned char c = *text;
        if (c >= 0x20 && c < 0x7F) {
            if (c == '\\' && backslash == Backslash::doubled) out += '\\';
            out += static_cast<char>(c);
            ++text;
            continue;
        }
        if (const std::size_t length = printable_utf8(text); length != 0) {
            out.append(reinterpret_cast<const char*>(text), length);
            text += length;
            continue;
        }
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case 0x1B: out += "\\e"; break;
            default: {
                // Backslash, x, two hex digits and the terminating null.
                char escape[5];
                std::snprintf(escape, sizeof escape, "\\x%02X", c);
                out += escape;
            }
        }
        // Only one byte is passed over after an escape, so the next is judged afresh: C3 41 gives
        // \xC3 and then A.
        ++text;
    }
    return out;
}

std::string vformatted(const char* format, va_list arguments) {
    va_list again;
    // The measuring pass uses up its argument list, so it gets a copy and the original is left for
    // the writing pass.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    // A format error and an empty result both give an empty string.
    if (length <= 0) return {};
    // One byte more than the text, for the null vsnprintf writes; the resize below drops it.
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, arguments);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string formatted(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string out = vformatted(format, arguments);
    va_end(arguments);
    return out;
}

}  // namespace linepattern
