// SPDX-License-Identifier: MIT
#include "util/windows/wide_text.h"

#include <windows.h>

namespace linepattern {

// Both directions ask Windows for the size first, then convert into a string of exactly that size;
// a size call that fails gives an empty string.
std::wstring wide_of(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    // With length -1 the count includes the terminator: "COM5" gives 5, and 4 are kept.
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

std::string utf8_of(const wchar_t* text, std::size_t length) {
    // Windows rejects a zero length, so empty text returns before the call.
    if (length == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
    return out;
}

std::string utf8_of(const std::wstring& text) { return utf8_of(text.data(), text.size()); }

}  // namespace linepattern
