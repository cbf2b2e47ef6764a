// SPDX-License-Identifier: MIT
#include "platform/hosted/options.h"

#include <getopt.h>
#include <sysexits.h>

#include <cstring>

#include "util/printable.h"

namespace linepattern {

std::string usage_lines() {
    std::string text;
    const char* lead = "usage: ";
    for (const char* form : usage_forms) {
        text += std::string(lead) + form + "\n";
        lead = "       ";
    }
    return text;
}

std::string usage_in_one_line() {
    std::string text = "usage: ";
    for (const char* form : usage_forms) {
        if (text.size() > 7) text += ", or ";
        text += form;
    }
    return text;
}

namespace {

// A count of cycles: digits only, from 1 to a billion (over three years
// of cycles), so that no sign, space or overflow passes for a number.
bool cycle_count(const char* text, unsigned long& count) {
    if (*text == '\0' || std::strlen(text) > 10) return false;
    unsigned long value = 0;
    for (const char* digit = text; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') return false;
        value = value * 10 + static_cast<unsigned long>(*digit - '0');
    }
    if (value < 1 || value > 1'000'000'000) return false;
    count = value;
    return true;
}

}  // namespace

int parse_options(int argc, char** argv, const char* default_port, Options& options, std::string& error) {
    static const option long_options[] = {
        {"port", required_argument, nullptr, 'p'},
        {"trace", required_argument, nullptr, 't'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"list-ports", no_argument, nullptr, 'l'},
        {"no-input", no_argument, nullptr, 'n'},
        {"cycles", required_argument, nullptr, 'c'},
        {"status", no_argument, nullptr, 's'},
        {"check-lines", no_argument, nullptr, 'k'},
        {"quiet", no_argument, nullptr, 'q'},
        {"remove-stale-lock", no_argument, nullptr, 'R'},
        {nullptr, 0, nullptr, 0},
    };
    const auto refuse = [&](const std::string& what) {
        error = what + "; " + usage_in_one_line();
        return EX_USAGE;
    };
    options = Options{};
    options.port = default_port;
    bool port_named = false;
    opterr = 0;  // the messages are ours, one line each
    optind = 0;  // glibc: a full reset, so that parsing can run again
    for (;;) {
        const int option = getopt_long(argc, argv, ":p:t:hVlq", long_options, nullptr);
        if (option == -1) break;
        const std::string given = printable(argv[optind - 1]);
        switch (option) {
            case 'p':
                options.port = optarg;
                port_named = true;
                break;
            case 't': options.trace = optarg; break;
            case 'h': options.action = Options::Action::help; break;
            case 'V': options.action = Options::Action::version; break;
            case 'l': options.action = Options::Action::list_ports; break;
            case 'n': options.no_input = true; break;
            case 's': options.status = true; break;
            case 'k': options.check_lines = true; break;
            case 'q': options.quiet = true; break;
            case 'R': options.action = Options::Action::remove_stale_lock; break;
            case 'c':
                if (!cycle_count(optarg, options.cycles)) {
                    return refuse("option '--cycles' needs a whole number from 1 to 1000000000, not '" +
                                  printable(optarg) + "'");
                }
                break;
            case ':':
                // The BSD getopt_long of other C libraries reports a value
                // given to an option that takes none (--help=x) here.
                if (given.find('=') != std::string::npos) {
                    return refuse("option '" + given.substr(0, given.find('=')) + "' takes no value");
                }
                return refuse("option '" + given + "' needs a value");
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
    // The port may also be named on its own, as terminal programs take it
    // (linepattern /dev/ttyUSB0), once; getopt has put such words last.
    if (optind < argc && !port_named) {
        options.port = argv[optind++];
        port_named = true;
    }
    if (optind < argc) return refuse("unexpected argument '" + printable(argv[optind]) + "'");
    // One says show the line, the other never: neither may win silently.
    if (options.status && options.quiet) return refuse("options '--status' and '--quiet' exclude each other");
    // A lock is removed only of a port the user has named.
    if (options.action == Options::Action::remove_stale_lock && !port_named) {
        return refuse("option '--remove-stale-lock' needs the port named");
    }
    if (options.port[0] == '\0') return refuse("the port name is empty");
    // The check sends no cycle to count.
    if (options.check_lines && options.cycles != 0) return refuse("option '--cycles' does not go with '--check-lines'");
    if (options.trace != nullptr && options.trace[0] == '\0') return refuse("the trace file name is empty");
    return 0;
}

}  // namespace linepattern
