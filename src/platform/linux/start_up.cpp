// linepattern on Linux: the start-up around the drive cycle, from the
// command line to the driver's first step.
#include "platform/linux/start_up.h"

#include <sysexits.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/drive_cycle.h"
#include "driver/stop_key.h"
#include "platform/linux/terminal/console.h"
#include "platform/linux/local_clock.h"
#include "platform/linux/no87.h"
#include "platform/linux/options.h"
#include "platform/linux/orderly_end.h"
#include "ports/port_table.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/signals.h"

#ifndef LINEPATTERN_VERSION
#define LINEPATTERN_VERSION "0"
#endif

namespace linepattern {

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

    ensure_standard_descriptors();
    catch_signals();
    OrderlyEnd end;
    Console console;
    console.start_up();

    PortOpening opening = open_port(options.port, options.trace);
    if (!opening.port) {
        report("%s", opening.message);
        return opening.status;
    }
    end.attach_port(opening.port.get());

    write_no87_message(std::getenv("NO87"), stdout);

    LinuxPlatform platform(*opening.port, console, end,
                           TimeOfDayService(system_time_source(), settings.idle_clock));
    end.attach_console(&console);
    stop_key_start_up(platform);
    drive_cycle(platform);
    end.finish(0);  // not reached: the drive cycle ends the program itself
}

}  // namespace linepattern
