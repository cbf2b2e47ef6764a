/*
 * Holds the text that --help prints, as one constant string.
 */
#include "platform/linux/options.h"

namespace linepattern {

// The literals join into a single string, so every line brings its own \n. The default device is
// typed out here and not taken from default_port: a change to one needs the same change to the
// other.
const char* const help_text =
    "usage: linepattern [--port PORT] [--trace FILE]\n"
    "Holds TxD in break and clocks four 16-bit frames out of a serial port's\n"
    "control lines, DTR the clock and RTS the data, until Escape is pressed\n"
    "(or, with input redirected, a byte 27 or the end of input).\n"
    "\n"
    "  -p, --port PORT   a serial device (default /dev/ttyS0), io for the UART\n"
    "                    at 0x3F8 by port I/O, or sim for a simulated port\n"
    "  -t, --trace FILE  write the lines as a Value Change Dump to FILE\n"
    "  -l, --list-ports  list the serial ports that are present and exit\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "See linepattern(1).\n";
}  // namespace linepattern
