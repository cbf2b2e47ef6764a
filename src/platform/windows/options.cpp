/*
 * Supplies the usage text that run_program prints for the help action, before it opens any port.
 */
#include "platform/windows/options.h"

namespace linepattern {

// COM1 is written out here, so a change to default_port needs the same change in this text. The
// header's extern declaration keeps this const pointer visible to other files.
const char* const help_text =
    "usage: linepattern [--port PORT] [--trace FILE]\n"
    "Holds TxD in break and clocks four 16-bit frames out of a serial port's\n"
    "control lines, DTR the clock and RTS the data, until Escape is pressed\n"
    "(or, with input redirected, a byte 27 or the end of input).\n"
    "\n"
    "  -p, --port PORT   a COM port, COM1 (the default) to COM256, or sim for\n"
    "                    a simulated port\n"
    "  -t, --trace FILE  write the lines as a Value Change Dump to FILE\n"
    "  -l, --list-ports  list the COM ports that are present and exit\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n";

}  // namespace linepattern
