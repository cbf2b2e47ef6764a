// SPDX-License-Identifier: MIT
// What a backslash is in a POSIX path: a character like any other, which
// a message doubles so that no escape is ambiguous (util/printable.h).
// A POSIX build puts this folder on the include path (cmake/linux.cmake),
// so that printable.h takes the system's own fact without asking which
// system it is built for.
#pragma once

namespace linepattern {

inline constexpr bool backslash_separates_path_parts = false;

}  // namespace linepattern
