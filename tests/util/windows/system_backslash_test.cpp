// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "util/printable.h"

namespace linepattern {
namespace {

// The build's include path picks this system's header: a backslash in a
// Windows path separates its parts, shown as written in a message.
TEST(SystemBackslash, AWindowsPathIsShownAsWritten) {
    EXPECT_EQ(system_backslash, Backslash::as_written);
    EXPECT_EQ(printable("C:\\Users\\x\n.vcd"), "C:\\Users\\x\\n.vcd");
}

}  // namespace
}  // namespace linepattern
