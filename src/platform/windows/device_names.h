// SPDX-License-Identifier: MIT
// What Windows takes for a device rather than a file, and whether a
// path is the same file as a handle: the guards of the trace's name.
#pragma once

#include <windows.h>

#include <string>

namespace linepattern {

// Whether Windows opens `path` as a device: a reserved name as its last
// part (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$,
// CONOUT$, in any case, with any extension, trailing dots and spaces
// ignored: nul.vcd is NUL; with a colon after it too: COM5:), or a path
// in the device namespace (\\.\).
bool names_a_device(const std::wstring& path);

// Whether `path` is an existing disk file that `handle` has open too.
bool same_disk_file(const std::wstring& path, HANDLE handle);

// Whether two handles have the same disk file open.
bool same_disk_file(HANDLE file, HANDLE handle);

}  // namespace linepattern
