#include "platform/linux/options.h"

#include <getopt.h>
#include <sysexits.h>

#include <cstdio>
#include <cstring>

namespace linepattern {

const char* const usage_line = "usage: linepattern [--port PORT] [--trace FILE] [--help] [--version]";

const char* const help_text =
    "usage: linepattern [--port PORT] [--trace FILE]\n"
    "Holds TxD in break and clocks four 16-bit frames out of a serial port's\n"
    "control lines, DTR the clock and RTS the data, until Escape is pressed\n"
    "(or, with input redirected, a byte 27 or the end of input).\n"
    "\n"
    "  -p, --port PORT   a serial device (default /dev/ttyS0), io for the UART\n"
    "                    at 0x3F8 by port I/O, or sim for a simulated port\n"
    "  -t, --trace FILE  write the lines as a Value Change Dump to FILE\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "See linepattern(1).\n";

int parse_options(int argc, char** argv, Options& options, char* error, int error_size) {
    static const option long_options[] = {
        {"port", required_argument, nullptr, 'p'},
        {"trace", required_argument, nullptr, 't'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    options = Options{};
    opterr = 0;  // the messages are ours, one line each
    optind = 0;  // glibc: a full reset, so that parsing can run again
    for (;;) {
        const int option = getopt_long(argc, argv, "+:p:t:hV", long_options, nullptr);
        if (option == -1) break;
        switch (option) {
            case 'p': options.port = optarg; break;
            case 't': options.trace = optarg; break;
            case 'h': options.action = Options::Action::help; break;
            case 'V': options.action = Options::Action::version; break;
            case ':':
                std::snprintf(error, error_size, "option '%s' needs a value; %s", argv[optind - 1],
                              usage_line);
                return EX_USAGE;
            default:
                // A long option is named as given; a short one may sit in a cluster.
                if (std::strncmp(argv[optind - 1], "--", 2) == 0 || optopt == 0) {
                    std::snprintf(error, error_size, "unknown option '%s'; %s", argv[optind - 1],
                                  usage_line);
                } else {
                    std::snprintf(error, error_size, "unknown option '-%c'; %s", optopt,
                                  usage_line);
                }
                return EX_USAGE;
        }
    }
    if (optind < argc) {
        std::snprintf(error, error_size, "unexpected argument '%s'; %s", argv[optind], usage_line);
        return EX_USAGE;
    }
    if (options.port[0] == '\0') {
        std::snprintf(error, error_size, "the port name is empty; %s", usage_line);
        return EX_USAGE;
    }
    return 0;
}

}  // namespace linepattern
