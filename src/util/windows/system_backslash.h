// SPDX-License-Identifier: MIT
// What a backslash is in a Windows path: the separator of its parts, so a
// message shows it as written, C:\x and not C:\\x (util/printable.h).
// The Windows build puts this folder on the include path
// (cmake/windows.cmake), so that printable.h takes the system's own fact
// without asking which system it is built for.
#pragma once

namespace linepattern {

inline constexpr bool backslash_separates_path_parts = true;

}  // namespace linepattern
