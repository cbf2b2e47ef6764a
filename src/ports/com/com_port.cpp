// SPDX-License-Identifier: MIT
#include "ports/com/com_port.h"

#include <sysexits.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "util/windows/system_message.h"
#include "util/printable.h"
#include "ports/uart_lines.h"

namespace linepattern {

namespace {

// The format the program needs, on top of what it found: 5N1, binary, the
// lines the program's alone (DTR and RTS control disabled, so that the
// driver raises neither), no flow control of any kind.
DCB program_state(DCB state, BYTE byte_size) {
    state.fBinary = TRUE;
    state.fParity = FALSE;
    state.fOutxCtsFlow = FALSE;
    state.fOutxDsrFlow = FALSE;
    state.fDtrControl = DTR_CONTROL_DISABLE;
    state.fDsrSensitivity = FALSE;
    state.fOutX = FALSE;
    state.fInX = FALSE;
    state.fErrorChar = FALSE;
    state.fNull = FALSE;
    state.fRtsControl = RTS_CONTROL_DISABLE;
    state.fAbortOnError = FALSE;
    state.ByteSize = byte_size;
    state.Parity = NOPARITY;
    state.StopBits = ONESTOPBIT;
    return state;
}

PortOpening open_failure(const std::string& shown, DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return refused(EX_UNAVAILABLE, "%s: no such port (%s)", shown.c_str(), system_message(error).c_str());
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return refused(EX_TEMPFAIL, "%s: in use by another program (%s)", shown.c_str(),
                           system_message(error).c_str());
        default:
            return refused(EX_UNAVAILABLE, "%s: cannot open: %s", shown.c_str(), system_message(error).c_str());
    }
}

}  // namespace

int com_port_number(const char* name) {
    // The device namespace's own name (\\.\COM5), or the colon that DOS
    // and Windows take after a device's name (COM5:), around COMn.
    std::string_view text(name);
    if (text.starts_with("\\\\.\\")) {
        text.remove_prefix(4);
    } else if (text.ends_with(':')) {
        text.remove_suffix(1);
    }
    if (text.size() < 4 || (text[0] != 'C' && text[0] != 'c') || (text[1] != 'O' && text[1] != 'o') ||
        (text[2] != 'M' && text[2] != 'm')) {
        return 0;
    }
    if (text[3] < '1' || text[3] > '9') return 0;  // no COM0, no leading zero
    int number = 0;
    for (const char digit : text.substr(3)) {
        if (digit < '0' || digit > '9') return 0;
        number = number * 10 + (digit - '0');
        if (number > 256) return 0;
    }
    return number;
}

ComPort::~ComPort() { calls_.close(handle_); }

DWORD ComPort::set_line(int& known, int wanted, DWORD raise, DWORD lower) {
    if (known == wanted) return 0;
    const DWORD error = calls_.escape(handle_, wanted ? raise : lower);
    if (error == 0) known = wanted;
    return error;
}

PortResult ComPort::write_port(std::uint16_t port, std::uint8_t value, const LineLevels&) {
    DWORD error = 0;
    if (port == lcr_port) {
        // Only the break bit reaches the line: the format was set at the
        // opening.
        const int wanted = (value & lcr_break) ? 1 : 0;
        if (wanted == break_) return {};
        error = wanted ? calls_.set_break(handle_) : calls_.clear_break(handle_);
        if (error == 0) break_ = wanted;
    } else if (port == mcr_port) {
        const int dtr = (value & mcr_dtr) ? 1 : 0;
        const int rts = (value & mcr_rts) ? 1 : 0;
        if (dtr == 1) {
            // A rising clock takes the data: the data first.
            error = set_line(rts_, rts, SETRTS, CLRRTS);
            if (error == 0) error = set_line(dtr_, dtr, SETDTR, CLRDTR);
        } else {
            error = set_line(dtr_, dtr, SETDTR, CLRDTR);
            if (error == 0) error = set_line(rts_, rts, SETRTS, CLRRTS);
        }
    }
    return error == 0 ? PortResult{} : call_failure(error);
}

PortResult ComPort::read_inputs(std::uint8_t& inputs) {
    inputs = 0;
    DWORD lines = 0;
    if (const DWORD error = calls_.modem_status(handle_, lines); error != 0) return call_failure(error);
    if (lines & MS_DSR_ON) inputs |= input_dsr;
    if (lines & MS_CTS_ON) inputs |= input_cts;
    if (lines & MS_RLSD_ON) inputs |= input_dcd;
    if (lines & MS_RING_ON) inputs |= input_ri;
    return {};
}

// A port that no longer answers for its lines has gone away, or failed:
// its error tells which.
PortResult ComPort::gone() const {
    DWORD lines = 0;
    const DWORD error = calls_.modem_status(handle_, lines);
    return error == 0 ? PortResult{} : call_failure(error);
}

// A port gone away is told apart from one that fails, as on Linux: the
// one can be plugged back, the other needs looking at.
PortResult ComPort::call_failure(DWORD error) const {
    if (removal_error(error)) {
        return port_removal(EX_IOERR, "%s: the port went away (unplugged?): %s", printable(name()).c_str(),
                            system_message(error).c_str());
    }
    return run_failure(system_message(error).c_str());
}

bool removal_error(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:         // STATUS_DELETE_PENDING: the device is being removed
        case ERROR_BAD_COMMAND:           // STATUS_INVALID_DEVICE_STATE: usbser.sys and its kin, after
        case ERROR_DEVICE_REMOVED:        // STATUS_DEVICE_REMOVED
        case ERROR_GEN_FAILURE:           // STATUS_UNSUCCESSFUL: "not functioning", adapters' own drivers
        case ERROR_OPERATION_ABORTED:     // STATUS_CANCELLED: the removal cancels the pending request
        case ERROR_FILE_NOT_FOUND:        // STATUS_NO_SUCH_DEVICE
        case ERROR_DEV_NOT_EXIST:         // STATUS_DEVICE_DOES_NOT_EXIST
        case ERROR_DEVICE_NOT_CONNECTED:  // STATUS_DEVICE_NOT_CONNECTED
        case ERROR_NOT_READY:             // STATUS_DEVICE_NOT_READY; Wine's word for a device's EIO
            return true;
        default:
            return false;
    }
}

PortOpening open_com_port(const char* name, CommCalls& calls) {
    const std::string shown = printable(name);
    const int number = com_port_number(name);
    if (number == 0) {
        return refused(EX_UNAVAILABLE, "%s: no such port; name one of COM1 to COM256, or sim", shown.c_str());
    }
    // \\.\ reaches every port; COM10 and above have no other name.
    char device[16];
    std::snprintf(device, sizeof device, "\\\\.\\COM%d", number);
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (const DWORD error = calls.open(device, handle); error != 0) return open_failure(shown, error);
    auto port = std::make_unique<ComPort>(calls, handle);

    DCB found{};
    if (const DWORD error = calls.get_state(handle, found); error != 0) {
        return refused(EX_UNAVAILABLE, "%s: not a serial port: %s", shown.c_str(), system_message(error).c_str());
    }
    // A port without modem-control lines (a pseudo-terminal behind Wine, a
    // virtual port) is not for this program: refused before anything of
    // it changes.
    DWORD lines = 0;
    if (const DWORD error = calls.modem_status(handle, lines); error != 0) {
        return refused(EX_UNAVAILABLE, "%s: not a serial port with modem-control lines: %s", shown.c_str(),
                       system_message(error).c_str());
    }
    // A driver that refuses 5 bits keeps its own word size.
    DWORD error = calls.set_state(handle, program_state(found, 5));
    if (error != 0) error = calls.set_state(handle, program_state(found, found.ByteSize));
    if (error != 0) {
        calls.set_state(handle, found);
        return refused(EX_UNAVAILABLE, "%s: cannot take the line's settings: %s", shown.c_str(),
                       system_message(error).c_str());
    }
    PortOpening opening;
    opening.port = std::move(port);
    return opening;
}

}  // namespace linepattern
