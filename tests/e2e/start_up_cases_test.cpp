// SPDX-License-Identifier: MIT
// The start-up cases every hosted system shares (support/start_up_cases.h),
// run with the program itself; a pseudo-terminal is the port without
// modem-control lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "support/start_up_cases.h"

namespace linepattern {
namespace {

TEST(StartUpCases, EachEndsAsItsSystemsShouldOnLinux) {
    int controller = -1, terminal = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&controller, &terminal, name, nullptr, nullptr), 0);
    for (const testing::StartUpCase& c : testing::start_up_cases()) {
        if (!c.on_linux) continue;
        testing::TemporaryFolder folder;
        testing::check_start_up_case(c, folder, name, testing::Launch{});
    }
    close(terminal);
    close(controller);
}

}  // namespace
}  // namespace linepattern
