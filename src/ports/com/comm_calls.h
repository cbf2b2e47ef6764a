// SPDX-License-Identifier: MIT
// The Win32 calls the COM port makes, behind one seam, so that tests
// stand in for the serial driver and assert on the calls made. Each
// returns 0 or the Win32 error code (GetLastError) of its failure.
#pragma once

#include <windows.h>

namespace linepattern {

class CommCalls {
public:
    virtual ~CommCalls() = default;
    // CreateFile on `device` (\\.\COMn), for reading and writing, shared
    // with nobody.
    virtual DWORD open(const char* device, HANDLE& handle) = 0;
    virtual DWORD get_state(HANDLE handle, DCB& state) = 0;
    virtual DWORD set_state(HANDLE handle, const DCB& state) = 0;
    // EscapeCommFunction: SETDTR, CLRDTR, SETRTS, CLRRTS.
    virtual DWORD escape(HANDLE handle, DWORD function) = 0;
    // GetCommModemStatus: fails for a port without modem-control lines,
    // and for one that has gone away.
    virtual DWORD modem_status(HANDLE handle, DWORD& lines) = 0;
    virtual DWORD set_break(HANDLE handle) = 0;
    virtual DWORD clear_break(HANDLE handle) = 0;
    virtual void close(HANDLE handle) = 0;
};

// The system's own.
CommCalls& system_comm_calls();

}  // namespace linepattern
