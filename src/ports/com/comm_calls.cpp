// SPDX-License-Identifier: MIT
#include "ports/com/comm_calls.h"

namespace linepattern {

namespace {

// Called directly on the call's result, so that no other call can overwrite the thread's last
// error before it is read.
DWORD result(BOOL done) { return done ? 0 : GetLastError(); }

class SystemCommCalls final : public CommCalls {
public:
    DWORD open(const char* device, HANDLE& handle) override {
        // A share mode of 0 makes a second open fail while this handle lives; a device needs
        // OPEN_EXISTING, and without the overlapped flag calls on the handle are synchronous.
        handle = CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        return handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    }
    DWORD get_state(HANDLE handle, DCB& state) override {
        state = DCB{};
        // GetCommState needs the structure's size filled in beforehand.
        state.DCBlength = sizeof state;
        return result(GetCommState(handle, &state));
    }
    DWORD set_state(HANDLE handle, const DCB& state) override {
        // SetCommState takes a pointer to a non-const DCB, so it gets a copy.
        DCB copy = state;
        return result(SetCommState(handle, &copy));
    }
    DWORD escape(HANDLE handle, DWORD function) override {
        return result(EscapeCommFunction(handle, function));
    }
    DWORD modem_status(HANDLE handle, DWORD& lines) override {
        lines = 0;
        return result(GetCommModemStatus(handle, &lines));
    }
    DWORD set_break(HANDLE handle) override { return result(SetCommBreak(handle)); }
    DWORD clear_break(HANDLE handle) override { return result(ClearCommBreak(handle)); }
    void close(HANDLE handle) override { CloseHandle(handle); }
};

}  // namespace

CommCalls& system_comm_calls() {
    // Made on the first call and kept until the program exits, so a port may hold the reference.
    static SystemCommCalls calls;
    return calls;
}

}  // namespace linepattern
