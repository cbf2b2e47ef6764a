// SPDX-License-Identifier: MIT
// A text written to a standard stream as bytes: how both systems write
// standard output and error (write_standard), Windows wherever they are
// not a console.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>

namespace linepattern {

// The bytes of `text` to `stream`, flushed: 0 or an errno value.
inline int write_bytes(std::FILE* stream, const std::string& text) {
    if (std::fputs(text.c_str(), stream) == EOF || std::fflush(stream) != 0) return errno;
    return 0;
}

}  // namespace linepattern
