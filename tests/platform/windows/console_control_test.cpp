// SPDX-License-Identifier: MIT
#include "platform/windows/console_control.h"

#include <gtest/gtest.h>

namespace linepattern {
namespace {

using Action = ConsoleEventAction;

// Every event, with the keys read (break checking off) and without
// (--no-input): Ctrl-C and Ctrl-Break end the run only where the keys
// are not read; a close, log-off or shut-down always; anything else is
// not the handler's.
TEST(ConsoleControl, DecidesEachEventByWhetherTheKeysAreRead) {
    const struct {
        DWORD event;
        bool keys_read;
        Action action;
    } cases[] = {
        {CTRL_C_EVENT, true, Action::ignored},           {CTRL_C_EVENT, false, Action::ends_run},
        {CTRL_BREAK_EVENT, true, Action::ignored},       {CTRL_BREAK_EVENT, false, Action::ends_run},
        {CTRL_CLOSE_EVENT, true, Action::ends_run},      {CTRL_CLOSE_EVENT, false, Action::ends_run},
        {CTRL_LOGOFF_EVENT, true, Action::ends_run},     {CTRL_LOGOFF_EVENT, false, Action::ends_run},
        {CTRL_SHUTDOWN_EVENT, true, Action::ends_run},   {CTRL_SHUTDOWN_EVENT, false, Action::ends_run},
        {3, false, Action::not_taken},                   {7, true, Action::not_taken},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(console_event_action(c.event, c.keys_read), c.action) << c.event << " keys read " << c.keys_read;
    }
}

// The handler as Windows calls it: what it takes, and which end it notes.
TEST(ConsoleControl, TheHandlerNotesTheEndItDecidesOnAndTheFirstStays) {
    set_console_end_wait(0);
    const struct {
        DWORD event;
        bool keys_read;
        bool noted;
    } cases[] = {
        {CTRL_C_EVENT, false, true},      {CTRL_BREAK_EVENT, false, true}, {CTRL_C_EVENT, true, false},
        {CTRL_BREAK_EVENT, true, false},  {CTRL_CLOSE_EVENT, true, true},  {CTRL_LOGOFF_EVENT, false, true},
        {CTRL_SHUTDOWN_EVENT, true, true},
    };
    for (const auto& c : cases) {
        forget_console_end();
        if (c.keys_read) note_keys_read();
        EXPECT_TRUE(on_console_event(c.event)) << c.event;
        DWORD event = 99;
        EXPECT_EQ(console_end_requested(event), c.noted) << c.event << " keys read " << c.keys_read;
        if (c.noted) {
            EXPECT_EQ(event, c.event);
            // A later event does not take the first one's place.
            EXPECT_TRUE(on_console_event(CTRL_CLOSE_EVENT));
            EXPECT_TRUE(console_end_requested(event));
            EXPECT_EQ(event, c.event);
        }
    }
    forget_console_end();
    EXPECT_FALSE(on_console_event(3)) << "not the handler's";
    DWORD event = 0;
    EXPECT_FALSE(console_end_requested(event));
}

TEST(ConsoleControl, AnEventsEndHasTheStatusWindowsGivesACtrlCEnd) {
    EXPECT_EQ(console_end_status, static_cast<int>(0xC000013A));
    EXPECT_EQ(console_end_status, -1073741510) << "as cmd's %ERRORLEVEL% and PowerShell's $LASTEXITCODE show it";
}

// The words the status line's last line names each event by.
TEST(ConsoleControl, NamesEachEventThatEndsTheRun) {
    EXPECT_STREQ(console_event_name(CTRL_C_EVENT), "Ctrl-C pressed");
    EXPECT_STREQ(console_event_name(CTRL_BREAK_EVENT), "Ctrl-Break pressed");
    EXPECT_STREQ(console_event_name(CTRL_CLOSE_EVENT), "console closed");
    EXPECT_STREQ(console_event_name(CTRL_LOGOFF_EVENT), "logged off");
    EXPECT_STREQ(console_event_name(CTRL_SHUTDOWN_EVENT), "shut down");
}

}  // namespace
}  // namespace linepattern
