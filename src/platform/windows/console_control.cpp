// SPDX-License-Identifier: MIT
#include "platform/windows/console_control.h"

#include <atomic>

#include "platform/hosted/host_system.h"
#include "platform/windows/event_wakeup.h"

namespace linepattern {

namespace {

// The event that asks for the end, plus one: 0 is none, as CTRL_C_EVENT
// is 0 itself.
std::atomic<DWORD> end_event{0};
std::atomic<bool> keys_are_read{false};
DWORD end_wait = 4000;

// Windows ends the process as soon as the handler returns from these.
bool ends_the_process(DWORD event) {
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

}  // namespace

ConsoleEventAction console_event_action(DWORD event, bool keys_read) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            return keys_read ? ConsoleEventAction::ignored : ConsoleEventAction::ends_run;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            return ConsoleEventAction::ends_run;
        default:
            return ConsoleEventAction::not_taken;
    }
}

void note_keys_read() { keys_are_read.store(true); }

BOOL WINAPI on_console_event(DWORD event) {
    switch (console_event_action(event, keys_are_read.load())) {
        case ConsoleEventAction::not_taken: return FALSE;
        case ConsoleEventAction::ignored: return TRUE;
        case ConsoleEventAction::ends_run: break;
    }
    DWORD none = 0;
    end_event.compare_exchange_strong(none, event + 1);
    events_noted.store(true);
    // A wait for input on an empty pipe wakes for it.
    wake_for_noted_event();
    // The program's thread exits the process meanwhile, which ends this
    // thread too.
    if (ends_the_process(event)) Sleep(end_wait);
    return TRUE;
}

bool catch_console_events() { return SetConsoleCtrlHandler(on_console_event, TRUE) != 0; }

const char* console_event_name(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: return "Ctrl-C pressed";
        case CTRL_BREAK_EVENT: return "Ctrl-Break pressed";
        case CTRL_LOGOFF_EVENT: return "logged off";
        case CTRL_SHUTDOWN_EVENT: return "shut down";
        default: return "console closed";
    }
}

bool console_end_requested(DWORD& event) {
    const DWORD noted = end_event.load(std::memory_order_relaxed);
    if (noted == 0) return false;
    event = noted - 1;
    return true;
}

void set_console_end_wait(DWORD milliseconds) { end_wait = milliseconds; }

void forget_console_end() {
    end_event.store(0);
    keys_are_read.store(false);
}

}  // namespace linepattern
