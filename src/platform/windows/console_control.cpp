// SPDX-License-Identifier: MIT
#include "platform/windows/console_control.h"

#include <atomic>

#include "platform/hosted/host_system.h"
#include "platform/windows/event_wakeup.h"

namespace linepattern {

namespace {

std::atomic<DWORD> end_event{0};
DWORD end_wait = 4000;

}  // namespace

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            end_event.store(event);
            events_noted.store(true);
            wake_for_noted_event();
            // The program's thread exits the process meanwhile, which
            // ends this thread too.
            Sleep(end_wait);
            return TRUE;
        default:
            return FALSE;
    }
}

bool catch_console_events() { return SetConsoleCtrlHandler(on_console_event, TRUE) != 0; }

const char* console_event_name(DWORD event) {
    switch (event) {
        case CTRL_LOGOFF_EVENT: return "logged off";
        case CTRL_SHUTDOWN_EVENT: return "shut down";
        default: return "console closed";
    }
}

DWORD console_end_requested() { return end_event.load(std::memory_order_relaxed); }

void set_console_end_wait(DWORD milliseconds) { end_wait = milliseconds; }

void forget_console_end() { end_event.store(0); }

}  // namespace linepattern
