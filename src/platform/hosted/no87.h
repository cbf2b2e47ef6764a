// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

namespace linepattern {

// When the environment holds NO87, its value after leading blanks, if
// not empty, followed by CR LF. (Real arithmetic in software, which NO87
// also asks for, gives the same results here as the hardware's.)
// Returns 0, or the errno value of a write that failed.
int write_no87_message(const char* value, std::FILE* out);

}  // namespace linepattern
