// SPDX-License-Identifier: MIT
// Names as they go into a message: a path or an argument can hold any
// byte, and a newline or an ESC printed raw would break the message's one
// line or drive the terminal it is read on.
#pragma once

#include <cstdarg>
#include <string>

// The system's own, from its folder on the include path: util/posix/ or
// util/windows/.
#include "system_backslash.h"

namespace linepattern {

// What a backslash is in a name: an ordinary character, doubled so that
// no escape is ambiguous (POSIX), or the separator of a path's parts,
// shown as written (Windows: C:\x).
enum class Backslash { doubled, as_written };

// The system's own: doubled where a backslash is a character like any
// other, as written where it separates a path's parts.
inline constexpr Backslash system_backslash =
    backslash_separates_path_parts ? Backslash::as_written : Backslash::doubled;

// `name` with every byte that is not printable written as an escape
// (\n, \t, \e, \xHH). UTF-8 characters other than control characters
// stay as they are.
std::string printable(const char* name, Backslash backslash = system_backslash);

// printf into a string of whatever length it needs: a message is never cut.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformatted(const char* format, va_list arguments);

}  // namespace linepattern
