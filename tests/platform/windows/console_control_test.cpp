// SPDX-License-Identifier: MIT
#include "platform/windows/console_control.h"

#include <gtest/gtest.h>

namespace linepattern {
namespace {

TEST(ConsoleControl, CtrlCAndCtrlBreakAreTakenAndEndNothing) {
    forget_console_end();
    EXPECT_TRUE(on_console_event(CTRL_C_EVENT));
    EXPECT_TRUE(on_console_event(CTRL_BREAK_EVENT));
    EXPECT_EQ(console_end_requested(), 0u);
}

TEST(ConsoleControl, ClosingTheConsoleIsNotedForTheProgramsOwnEnd) {
    set_console_end_wait(0);
    EXPECT_TRUE(on_console_event(CTRL_CLOSE_EVENT));
    EXPECT_EQ(console_end_requested(), static_cast<DWORD>(CTRL_CLOSE_EVENT));
    EXPECT_EQ(console_end_status, static_cast<int>(0xC000013A));
    forget_console_end();
}

// The words the status line's last line names each event by.
TEST(ConsoleControl, NamesEachEventThatEndsTheRun) {
    EXPECT_STREQ(console_event_name(CTRL_CLOSE_EVENT), "console closed");
    EXPECT_STREQ(console_event_name(CTRL_LOGOFF_EVENT), "logged off");
    EXPECT_STREQ(console_event_name(CTRL_SHUTDOWN_EVENT), "shut down");
}

}  // namespace
}  // namespace linepattern
