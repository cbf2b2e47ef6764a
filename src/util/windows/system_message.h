// SPDX-License-Identifier: MIT
// Windows' own words for a Win32 error code, in one line.
#pragma once

#include <windows.h>

#include <string>

namespace linepattern {

// The system's message for `error`, without its trailing full stop and
// line end, control characters escaped; "error N" if it has none.
std::string system_message(DWORD error);

}  // namespace linepattern
