// SPDX-License-Identifier: MIT
// A Windows COM port (COM1 to COM256) whose control lines are the
// wires: RTS the data, DTR the clock, TxD held in break.
//
// Win32 sets one modem line per call (EscapeCommFunction), where the PC
// writes both in one OUT to the Modem Control Register. So the port
// remembers what it last set and calls only for the lines a write
// changes: in the cycle every write but the first changes one line at
// most. Where a write changes both, the data goes first when the clock
// rises and the clock first when it falls, so that the device never
// takes a bit the PC's single write would not have clocked. The break
// bit of the Line Control Register is SetCommBreak/ClearCommBreak.
#pragma once

#include <cstdint>
#include <string>

#include "ports/com/comm_calls.h"
#include "ports/port_backend.h"

namespace linepattern {

class ComPort final : public PortBackend {
public:
    ComPort(CommCalls& calls, HANDLE handle) : calls_(calls), handle_(handle) {}
    ~ComPort() override;
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    PortResult write_port(std::uint16_t port, std::uint8_t value, const LineLevels& lines) override;
    // DSR, CTS, DCD (RLSD) and RI, from one GetCommModemStatus.
    bool reads_inputs() const override { return true; }
    PortResult read_inputs(std::uint8_t& inputs) override;
    // A port that no longer answers for its modem lines: its removal (a
    // USB adapter unplugged), or its failure, as the error it answers
    // with says (removal_error).
    PortResult gone() const override;
    bool can_go_away() const override { return true; }

private:
    // The failure of a call that answered with the Win32 error `error`.
    PortResult call_failure(DWORD error) const;

    // One line to `wanted` (0 or 1), if it is not there already.
    DWORD set_line(int& known, int wanted, DWORD raise, DWORD lower);

    CommCalls& calls_;
    HANDLE handle_;
    // What the port last set: -1 until the program first sets it.
    int dtr_ = -1;
    int rts_ = -1;
    int break_ = -1;
};

// Whether the Win32 error `error` of a call made during the run is the
// port's going away (a USB adapter unplugged): the errors its drivers give
// once the device has gone (ERROR_ACCESS_DENIED, ERROR_BAD_COMMAND,
// ERROR_DEVICE_REMOVED, ERROR_GEN_FAILURE, ERROR_OPERATION_ABORTED,
// ERROR_FILE_NOT_FOUND and their kin), and the one Wine gives for a Linux
// device gone (ERROR_NOT_READY, from EIO). The program cancels no request of
// its own and holds the port alone, so a port still there is not known
// to give any of them to its calls.
bool removal_error(DWORD error);

// The number of a COM port's name, or 0: COM1 to COM256 in any case, as
// COMn, \\.\COMn (the device namespace's name) or COMn: (with a colon).
int com_port_number(const char* name);

// Opens COMn for this program alone, in the 5N1 word format where the
// driver takes it, the lines under the program's control and every kind
// of flow control off.
PortOpening open_com_port(const char* name, CommCalls& calls = system_comm_calls());

}  // namespace linepattern
