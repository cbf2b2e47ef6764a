// SPDX-License-Identifier: MIT
#include "platform/windows/console.h"

namespace linepattern {

Console::Console(HANDLE input) : handle_(input) {
    DWORD mode = 0;
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
        input_ = Input::not_a_device;
    } else if (GetConsoleMode(handle_, &mode)) {
        input_ = Input::console;
    } else {
        // NUL is a character device; files and pipes are not devices. A
        // file opened for writing only refuses even a read of nothing (a
        // pipe is not asked: such a read of it would wait).
        const DWORD type = GetFileType(handle_);
        char nothing = 0;
        DWORD got = 0;
        if (type == FILE_TYPE_DISK && !ReadFile(handle_, &nothing, 0, &got, nullptr) &&
            GetLastError() == ERROR_ACCESS_DENIED) {
            input_ = Input::no_input;
        } else {
            input_ = type == FILE_TYPE_CHAR ? Input::other_device : Input::not_a_device;
        }
    }
}

DWORD Console::switch_off_line_input() {
    if (input_ != Input::console) return 0;
    if (!GetConsoleMode(handle_, &found_mode_)) return GetLastError();
    const DWORD mode = found_mode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    if (!SetConsoleMode(handle_, mode)) return GetLastError();
    changed_ = true;
    return 0;
}

void Console::restore() {
    if (!changed_) return;
    SetConsoleMode(handle_, found_mode_);
    changed_ = false;
}

}  // namespace linepattern
