// SPDX-License-Identifier: MIT
#include "util/printable.h"

namespace linepattern {

// A Windows path is shown as written: C:\x, not C:\\x.
const Backslash system_backslash = Backslash::as_written;

}  // namespace linepattern
