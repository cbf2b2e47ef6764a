#include "platform/linux/options.h"

#include <getopt.h>
#include <sysexits.h>

#include <cstring>

#include "ports/printable.h"

namespace linepattern {

const char* const usage_line =
    "usage: linepattern [--port PORT] [--trace FILE] [--list-ports] [--help] [--version]";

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

int parse_options(int argc, char** argv, Options& options, std::string& error) {
    static const option long_options[] = {
        {"port", required_argument, nullptr, 'p'},
        {"trace", required_argument, nullptr, 't'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"list-ports", no_argument, nullptr, 'l'},
        {nullptr, 0, nullptr, 0},
    };
    const auto refuse = [&](const std::string& what) {
        error = what + "; " + usage_line;
        return EX_USAGE;
    };
    options = Options{};
    opterr = 0;  // the messages are ours, one line each
    optind = 0;  // glibc: a full reset, so that parsing can run again
    for (;;) {
        const int option = getopt_long(argc, argv, "+:p:t:hVl", long_options, nullptr);
        if (option == -1) break;
        const std::string given = printable(argv[optind - 1]);
        switch (option) {
            case 'p': options.port = optarg; break;
            case 't': options.trace = optarg; break;
            case 'h': options.action = Options::Action::help; break;
            case 'V': options.action = Options::Action::version; break;
            case 'l': options.action = Options::Action::list_ports; break;
            case ':': return refuse("option '" + given + "' needs a value");
            default:
                if (std::strncmp(argv[optind - 1], "--", 2) == 0) {
                    // glibc names the option in optopt when it exists but
                    // was given a value it does not take (--help=x).
                    const std::string name = given.substr(0, given.find('='));
                    if (optopt != 0) return refuse("option '" + name + "' takes no value");
                    return refuse("unknown option '" + given + "'");
                }
                // A short one may sit in a cluster: named alone.
                if (optopt == 0) return refuse("unknown option '" + given + "'");
                const char letter[2] = {static_cast<char>(optopt), '\0'};
                return refuse("unknown option '-" + printable(letter) + "'");
        }
    }
    if (optind < argc) return refuse("unexpected argument '" + printable(argv[optind]) + "'");
    if (options.port[0] == '\0') return refuse("the port name is empty");
    if (options.trace != nullptr && options.trace[0] == '\0') return refuse("the trace file name is empty");
    return 0;
}

}  // namespace linepattern
