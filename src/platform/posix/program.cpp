// linepattern on Linux: the start-up around the drive cycle.
#include "platform/posix/program.h"

#include <sysexits.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/drive_cycle.h"
#include "driver/stop_key.h"
#include "platform/posix/console.h"
#include "platform/posix/local_clock.h"
#include "platform/posix/no87.h"
#include "platform/posix/options.h"
#include "platform/posix/orderly_end.h"
#include "platform/posix/port_table.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/signals.h"
#include "platform/posix/vcd_trace.h"

#ifndef LINEPATTERN_VERSION
// Must be a string literal, since it is joined to the program's name by literal concatenation; a
// build that defines it has to pass the quotes too.
#define LINEPATTERN_VERSION "0"
#endif

namespace linepattern {

// Until the platform is made, a failure is reported and its status returned to the caller; from
// then on the program ends through OrderlyEnd.
int run_program(int argc, char** argv, const ProgramSettings& settings) {
    Options options;
    char error[512];
    if (const int status = parse_options(argc, argv, options, error, sizeof error); status != 0) {
        report("%s", error);
        return status;
    }
    if (options.action == Options::Action::help) {
        std::fputs(help_text, stdout);
        return 0;
    }
    if (options.action == Options::Action::version) {
        std::puts("linepattern " LINEPATTERN_VERSION);
        return 0;
    }

    // Comes before the port and trace are opened: a new descriptor takes the lowest free number,
    // so a closed 0, 1 or 2 could otherwise be taken by one of them.
    ensure_standard_descriptors();
    catch_termination_signals();
    OrderlyEnd end;
    Console console;
    console.start_up();

    PortOpening opening = open_port(options.port);
    if (!opening.port) {
        report("%s", opening.message);
        return opening.status;
    }

    static VcdTrace trace;  // static: its buffer is too large for the stack
    if (options.trace != nullptr) {
        DeviceOutputs unused;
        // Only the returned bool matters here: it tells the trace at its opening whether the port
        // models a device.
        const int failure = trace.open(options.trace, opening.port->device_outputs(unused));
        if (failure != 0) {
            report("trace %s: %s", options.trace, std::strerror(failure));
            return EX_CANTCREAT;
        }
        // The timestamps depend on this too: with no trace attached, trace_time gives 0 for every
        // record.
        end.attach_trace(&trace);
    }

    write_no87_message(std::getenv("NO87"), stdout);

    PosixPlatform platform(*opening.port, options.port, console, end,
                           options.trace != nullptr ? &trace : nullptr,
                           TimeOfDayService(system_time_source(), settings.idle_clock));
    // Done before the platform is handed to the driver, so that any end from there on restores the
    // console.
    end.attach_console(&console);
    stop_key_start_up(platform);
    drive_cycle(platform);
    end.finish(0);  // not reached: the drive cycle ends the program itself
}

}  // namespace linepattern
