// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "util/printable.h"

namespace linepattern {
namespace {

// The build's include path picks this system's header: a backslash in a
// POSIX name is a character like any other, doubled in a message.
TEST(SystemBackslash, APosixNameHasItsBackslashesDoubled) {
    EXPECT_EQ(system_backslash, Backslash::doubled);
    EXPECT_EQ(printable("back\\slash\n"), "back\\\\slash\\n");
}

}  // namespace
}  // namespace linepattern
