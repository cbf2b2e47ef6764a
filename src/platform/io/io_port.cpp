/*
 * Gets access to two neighbouring I/O ports and builds the IoPort that writes to them.
 * open_io_port requests the ports, then gives up root, then creates the port; a failure at any
 * step returns early with a status and message and no port made.
 */
#include "platform/io/io_port.h"

#include <errno.h>
#include <sysexits.h>

#include <cstdio>
#include <cstring>

#include "platform/port/uart_lines.h"

namespace linepattern {

// Only the two registers granted are ever written: a write elsewhere is
// lost, as on a PC where nothing answers, instead of faulting.
int IoPort::write_port(std::uint16_t port, std::uint8_t value) {
    if (port == lcr_port || port == mcr_port) calls_.out_byte(port, value);
    return 0;
}

PortOpening open_io_port(IoCalls* calls, GiveUpRoot give_up_root) {
    PortOpening opening;
    if (calls == nullptr) {
        opening.status = EX_UNAVAILABLE;
        std::snprintf(opening.message, sizeof opening.message,
                      "io: port I/O is not available on this machine (x86 only)");
        return opening;
    }
    // The request below is for two ports counted from lcr_port, so it covers mcr_port only while
    // the two are adjacent.
    static_assert(mcr_port == lcr_port + 1);
    if (calls->allow(lcr_port, 2) != 0) {
        // Saved at once, since snprintf may change errno before strerror needs it.
        const int error = errno;
        if (error == EPERM) {
            opening.status = EX_NOPERM;
            std::snprintf(opening.message, sizeof opening.message,
                          "io: permission denied: port I/O needs root or CAP_SYS_RAWIO");
        } else {
            opening.status = EX_OSERR;
            std::snprintf(opening.message, sizeof opening.message, "io: cannot get port I/O: %s",
                          std::strerror(error));
        }
        return opening;
    }
    // Must follow the request above, which may need root. The callback fills in the message
    // itself, and its nonzero result becomes the status.
    if (const int failed = give_up_root(opening.message, sizeof opening.message); failed != 0) {
        opening.status = failed;
        return opening;
    }
    opening.port = std::make_unique<IoPort>(*calls);
    return opening;
}

}  // namespace linepattern
