// linepattern on Linux: the start-up around the drive cycle, from the
// command line to the driver's first step.
#include "platform/common/run_program.h"

#include <signal.h>
#include <sys/stat.h>
#include <sysexits.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/drive_cycle.h"
#include "driver/stop_key.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/local_clock.h"
#include "platform/common/no87.h"
#include "platform/linux/options.h"
#include "platform/common/orderly_end.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal/console.h"
#include "ports/io/privileges.h"
#include "ports/port_table.h"
#include "ports/printable.h"
#include "ports/tty/port_list.h"

#ifndef LINEPATTERN_VERSION
#define LINEPATTERN_VERSION "0"
#endif

namespace linepattern {

namespace {

// Which standard stream, if any, the trace's path names: the same file
// (device and inode) as standard input or output. Only a regular file
// counts: /dev/null as both is no harm.
const char* standard_stream_named(const char* path) {
    struct stat trace {};
    if (stat(path, &trace) != 0 || !S_ISREG(trace.st_mode)) return nullptr;
    const char* const names[] = {"standard input", "standard output"};
    for (int fd = 0; fd <= 1; ++fd) {
        struct stat stream {};
        if (fstat(fd, &stream) == 0 && stream.st_dev == trace.st_dev && stream.st_ino == trace.st_ino) {
            return names[fd];
        }
    }
    return nullptr;
}

}  // namespace

int run_program(int argc, char** argv, const ProgramSettings& settings) {
    Options options;
    std::string error;
    if (const int status = parse_options(argc, argv, default_port, options, error); status != 0) {
        report("%s", error.c_str());
        return status;
    }
    // Installed setuid or setgid (say, for the io port): every other port,
    // and any trace, is opened with the user's own rights, so the extra
    // ones go before anything is opened. The io port gives them up itself,
    // right after ioperm().
    if (!needs_rights_to_open(options.port)) {
        char reason[512] = {};
        if (const int failed = give_up_borrowed_rights(printable(options.port).c_str(), reason, sizeof reason)) {
            report("%s", reason);
            return failed;
        }
    }
    // SIGPIPE ignored from here on: a closed pipe is a failed write.
    signal(SIGPIPE, SIG_IGN);
    if (options.action == Options::Action::help) return print(help_text);
    if (options.action == Options::Action::version) return print("linepattern " LINEPATTERN_VERSION "\n");
    if (options.action == Options::Action::list_ports) {
        std::string lines;
        for (const SerialPortInfo& port : list_serial_ports()) lines += port_line(port) + "\n";
        return print(lines.c_str());
    }

    ensure_standard_descriptors();
    if (options.trace != nullptr) {
        // Refused before anything is created: the trace would destroy
        // the input, or the program would read its own trace.
        if (const char* stream = standard_stream_named(options.trace)) {
            report("trace %s: is %s; name another file", printable(options.trace).c_str(), stream);
            return EX_USAGE;
        }
    }
    catch_signals();
    OrderlyEnd end;
    Console console;
    console.start_up();

    PortOpening opening = open_port(options.port, options.trace);
    if (opening.port) end.attach_port(opening.port.get());
    // A signal during start-up (an open that waited) ends the run as a
    // signal, whatever the open then said.
    if (const int number = caught_signal(); number != 0) end.finish_after_signal(number);
    if (!opening.port) {
        report("%s", opening.message.c_str());
        return opening.status;
    }

    if (const int failure = write_no87_message(std::getenv("NO87"), stdout); failure != 0) {
        end.fail(EX_IOERR, "standard output: %s", std::strerror(failure));
    }

    LinuxPlatform platform(*opening.port, console, end,
                           TimeOfDayService(system_time_source(), settings.idle_clock));
    end.attach_console(&console);
    stop_key_start_up(platform);
    drive_cycle(platform);
    end.finish(0);  // not reached: the drive cycle ends the program itself
}

}  // namespace linepattern
