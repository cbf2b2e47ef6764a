// SPDX-License-Identifier: MIT
// The program's exit as a test catches it: an OrderlyEnd made with
// throw_exit ends by throwing Exited, with the status it would exit with.
#pragma once

namespace linepattern::testing {

struct Exited {
    int status;
};

inline void throw_exit(int status) { throw Exited{status}; }

}  // namespace linepattern::testing
