// SPDX-License-Identifier: MIT
// When the program waits for a key before its console closes: only a
// failure, on a console of its own (a double-click), never from a Command
// Prompt or without a console.
#include "platform/windows/console_hold.h"

#include <gtest/gtest.h>

namespace linepattern {
namespace {

TEST(ConsoleHold, OnlyAFailureOnAConsoleOfItsOwnWaits) {
    const struct {
        const char* what;
        int status;
        DWORD processes;
        bool window_is_own;
        bool holds;
    } cases[] = {
        {"a double-click, a port not found", 69, 1, true, true},
        {"a double-click, a usage error", 64, 1, true, true},
        {"a double-click, Escape", 0, 1, true, false},
        {"from a Command Prompt, a failure", 69, 2, false, false},
        {"a console shared with another", 69, 2, true, false},
        {"no console at all", 69, 0, false, false},
        {"alone on a console made for another", 69, 1, false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(should_hold_console(c.status, c.processes, c.window_is_own), c.holds) << c.what;
}

}  // namespace
}  // namespace linepattern
