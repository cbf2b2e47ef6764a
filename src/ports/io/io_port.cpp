// SPDX-License-Identifier: MIT
#include "ports/io/io_port.h"

#include <errno.h>
#include <sysexits.h>

#include <cstring>

#include "ports/uart_lines.h"

namespace linepattern {

// Only the two registers granted are ever written: a write elsewhere is
// lost, as on a PC where nothing answers, instead of faulting.
PortResult IoPort::write_port(std::uint16_t port, std::uint8_t value, const LineLevels&) {
    if (port == lcr_port || port == mcr_port) calls_.out_byte(port, value);
    return {};
}

// The Modem Status Register's bits 4 to 7: CTS, DSR, RI and DCD.
PortResult IoPort::read_inputs(std::uint8_t& inputs) {
    const std::uint8_t status = calls_.in_byte(msr_port);
    inputs = 0;
    if (status & 0x10) inputs |= input_cts;
    if (status & 0x20) inputs |= input_dsr;
    if (status & 0x40) inputs |= input_ri;
    if (status & 0x80) inputs |= input_dcd;
    return {};
}

PortOpening open_io_port(IoCalls* calls, GiveUpRoot give_up_root) {
    if (calls == nullptr) {
        return refused(EX_UNAVAILABLE, "io: port I/O is not available on this machine (x86 only)");
    }
    static_assert(mcr_port == lcr_port + 1);
    // The MSR, for the line check's reads, apart: the LSR between them
    // is never touched.
    if (calls->allow(lcr_port, 2) != 0 || calls->allow(msr_port, 1) != 0) {
        const int error = errno;
        if (error == EPERM) {
            return refused(EX_NOPERM, "io: permission denied: port I/O needs root or CAP_SYS_RAWIO");
        }
        // A kernel built without port I/O for programs (CONFIG_X86_IOPL_IOPERM off).
        if (error == ENOSYS) {
            return refused(EX_UNAVAILABLE,
                           "io: this kernel gives programs no port I/O; name the serial device instead (/dev/ttyS0)");
        }
        return refused(EX_OSERR, "io: cannot get port I/O: %s", std::strerror(error));
    }
    PortOpening opening;
    char reason[256] = {};
    if (const int failed = give_up_root(reason, sizeof reason); failed != 0) {
        opening.status = failed;
        opening.message = reason;
        return opening;
    }
    opening.port = std::make_unique<IoPort>(*calls);
    opening.port->set_kind("8250 UART at 0x3F8 by port I/O");
    return opening;
}

}  // namespace linepattern
