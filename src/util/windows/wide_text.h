// SPDX-License-Identifier: MIT
// UTF-8 inside the program, UTF-16 at Windows' wide-character calls: no
// name goes through the ANSI code page, which loses what it cannot show
// and changes by "best fit" what it can (COM５ would open COM5).
#pragma once

#include <string>

namespace linepattern {

// Invalid UTF-8 comes out as U+FFFD, so that it can never name
// something else.
std::wstring wide_of(const char* text);
std::string utf8_of(const wchar_t* text, std::size_t length);
std::string utf8_of(const std::wstring& text);

}  // namespace linepattern
