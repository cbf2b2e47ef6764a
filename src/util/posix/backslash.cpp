// SPDX-License-Identifier: MIT
#include "util/printable.h"

namespace linepattern {

// A backslash is a character like any other in a POSIX path.
const Backslash system_backslash = Backslash::doubled;

}  // namespace linepattern
