// SPDX-License-Identifier: MIT
#include "platform/windows/console_hold.h"

#include <cstdlib>

namespace linepattern {

// Holds only after a failure, and only when the console would vanish with the program. A second
// attached process, such as the shell it was started from, keeps the window open, so status 1 with
// 2 processes does not hold.
bool should_hold_console(int status, DWORD processes, bool window_is_own) {
    return status != 0 && processes == 1 && window_is_own;
}

namespace {

// The console's window belongs to the process it was made for.
bool console_window_is_own() {
    const HWND window = GetConsoleWindow();
    DWORD owner = 0;
    return window != nullptr && GetWindowThreadProcessId(window, &owner) != 0 && owner == GetCurrentProcessId();
}

}  // namespace

void hold_console_after(int status) {
    DWORD processes[2] = {};
    // Two slots are enough to tell one process from several: with more attached, the call returns
    // the number needed, which is not 1 either.
    if (!should_hold_console(status, GetConsoleProcessList(processes, 2), console_window_is_own())) return;
    // CONIN$ and CONOUT$ name the console itself, so the prompt and the key work even when the
    // standard handles are redirected.
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) return;
    static const wchar_t prompt[] = L"\r\nPress a key to close this window.";
    DWORD written = 0;
    WriteConsoleW(output, prompt, static_cast<DWORD>(sizeof prompt / sizeof prompt[0] - 1), &written, nullptr);
    // Drops keys typed during the run, which would otherwise close the window at once.
    FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record{};
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) break;
        // Key releases, mouse and focus events are read and passed over, so letting go of an
        // earlier key does not end the wait.
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    CloseHandle(input);
    CloseHandle(output);
}

void exit_holding_console(int status) {
    hold_console_after(status);
    std::exit(status);
}

}  // namespace linepattern
