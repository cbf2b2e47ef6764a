// SPDX-License-Identifier: MIT
#include "platform/windows/console_input.h"

#include "platform/windows/console_keys.h"

namespace linepattern {

namespace {

class SystemConsoleEvents final : public ConsoleEvents {
public:
    explicit SystemConsoleEvents(HANDLE handle) : handle_(handle) {}

    void poll() override { WaitForSingleObject(handle_, 0); }

    bool peek(INPUT_RECORD& event, DWORD& error) override {
        DWORD count = 0;
        if (!PeekConsoleInputA(handle_, &event, 1, &count)) {
            error = GetLastError();
            return false;
        }
        return count == 1;
    }

    DWORD discard() override {
        INPUT_RECORD event;
        DWORD count = 0;
        return ReadConsoleInputA(handle_, &event, 1, &count) ? 0 : GetLastError();
    }

private:
    HANDLE handle_;
};

}  // namespace

ConsoleEvents& console_events(HANDLE handle) {
    static SystemConsoleEvents events(handle);
    return events;
}

// A keystroke's event is taken out of the console at once and kept here
// until the stop test takes it, as many times as it repeats.
bool ConsoleInput::keystroke_waiting(DWORD& error) {
    error = 0;
    if (pending_ > 0) return true;
    events_.poll();
    for (;;) {
        INPUT_RECORD event{};
        if (!events_.peek(event, error)) return false;
        if ((error = events_.discard()) != 0) return false;
        if (keystroke_of(event, waiting_)) {
            const WORD count = event.Event.KeyEvent.wRepeatCount;
            pending_ = count > 1 ? count : 1;
            return true;
        }
    }
}

Keystroke ConsoleInput::take_keystroke() {
    if (pending_ > 0) --pending_;
    return waiting_;
}

}  // namespace linepattern
