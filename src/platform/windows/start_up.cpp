// linepattern on Windows: the start-up around the drive cycle, from the
// command line to the driver's first step.
#include "platform/common/run_program.h"

#include <fcntl.h>
#include <io.h>
#include <sysexits.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/drive_cycle.h"
#include "driver/stop_key.h"
#include "platform/common/no87.h"
#include "platform/common/orderly_end.h"
#include "platform/windows/console.h"
#include "platform/windows/console_control.h"
#include "platform/windows/options.h"
#include "platform/windows/windows_platform.h"
#include "ports/com/com_port_list.h"
#include "ports/port_table.h"
#include "ports/printable.h"

#ifndef LINEPATTERN_VERSION
#define LINEPATTERN_VERSION "0"
#endif

namespace linepattern {

int run_program(int argc, char** argv, const ProgramSettings& settings) {
    // The same bytes as on Linux and DOS: no newline turned into CR LF
    // behind the program's back (the NO87 message has its own CR LF).
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    Options options;
    std::string error;
    if (const int status = parse_options(argc, argv, default_port, options, error); status != 0) {
        report("%s", error.c_str());
        return status;
    }
    if (options.action == Options::Action::help) return print(help_text);
    if (options.action == Options::Action::version) return print("linepattern " LINEPATTERN_VERSION "\n");
    if (options.action == Options::Action::list_ports) {
        std::string lines;
        for (const ComPortInfo& port : list_com_ports()) lines += com_port_line(port) + "\n";
        return print(lines.c_str());
    }

    catch_console_events();
    OrderlyEnd end;
    Console console;
    PortOpening opening = open_port(options.port, options.trace);
    if (!opening.port) {
        report("%s", opening.message.c_str());
        return opening.status;
    }
    end.attach_port(opening.port.get());

    if (const int failure = write_no87_message(std::getenv("NO87"), stdout); failure != 0) {
        end.fail(EX_IOERR, "standard output: %s", std::strerror(failure));
    }

    ConsoleInput keys(console_events(console.input_handle()));
    WindowsPlatform platform(*opening.port, console, keys, end,
                             TimeOfDayService(system_time_source(), settings.idle_clock));
    end.attach_console(&console);
    stop_key_start_up(platform);
    drive_cycle(platform);
    end.finish(0);  // not reached: the drive cycle ends the program itself
}

}  // namespace linepattern
