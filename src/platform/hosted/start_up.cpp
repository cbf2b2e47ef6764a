// SPDX-License-Identifier: MIT
// The start-up around the drive cycle on a hosted system, from the
// command line to the driver's first step; the same order on Linux and
// Windows, with what differs behind start_up_steps.h and host_system.h.
#include <sysexits.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/drive_cycle.h"
#include "driver/stop_key.h"
#include "platform/hosted/host_system.h"
#include "platform/hosted/hosted_platform.h"
#include "platform/hosted/line_check.h"
#include "platform/hosted/no87.h"
#include "platform/hosted/orderly_end.h"
#include "platform/hosted/run_program.h"
#include "platform/hosted/service_notices.h"
#include "platform/hosted/start_up_steps.h"
#include "platform/hosted/status_default.h"
#include "platform/hosted/status_line.h"
#include "ports/port_table.h"
#include "ports/trace/trace_clock.h"
#include "ports/trace/trace_file.h"
#include "util/printable.h"

#ifndef LINEPATTERN_VERSION
#error "LINEPATTERN_VERSION is the project's version, defined by the build"
#endif

namespace linepattern {

namespace {

std::string help_text() {
    return usage_lines() +
           "Holds TxD in break and clocks four 16-bit frames out of a serial port's\n"
           "control lines, DTR the clock and RTS the data, until Escape is pressed\n"
           "(or, with input redirected, a byte 27 or the end of input).\n"
           "\n" +
           system_text.port_option_help +
           "  -t, --trace FILE  write the lines as a Value Change Dump to FILE (- for\n"
           "                    standard output)\n"
           "      --no-input    read no key and no byte: only a signal or --cycles ends it\n"
           "      --cycles N    end after N cycles, as Escape does, the break released\n"
           "      --status      show on standard error how the run goes (by default\n"
           "                    when a person runs it at a terminal)\n"
           "  -q, --quiet       no status line, even at a terminal\n"
           "      --check-lines instead of the cycle, hold DTR, RTS and TxD's break on\n"
           "                    alone in turn and say which inputs followed each\n" +
           system_text.list_option_help + system_text.lock_option_help +
           "  -h, --help        show this help and exit\n"
           "  -V, --version     show the version and exit\n" +
           system_text.help_footer;
}

// As GNU tools give it: the version, the copyright, the licence.
constexpr const char* version_text =
    "linepattern " LINEPATTERN_VERSION "\n"
    "Copyright (c) 2026 The linepattern authors\n"
    "License MIT: <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

int run_program(int argc, char** argv, const ProgramSettings& settings) {
    prepare_output();
    Options options;
    std::string error;
    if (const int status = parse_options(argc, argv, system_text.default_port, options, error); status != 0) {
        report("%s", error.c_str());
        return status;
    }
    // Installed setuid or setgid (say, for the io port): every other port,
    // and any trace, is opened with the user's own rights, so the extra
    // ones go before anything is opened. The io port gives them up itself,
    // right after ioperm().
    if (!needs_rights_to_open(options.port)) {
        if (const int failed = give_up_borrowed_rights(options.port, error)) {
            report("%s", error.c_str());
            return failed;
        }
    }
    if (options.action == Options::Action::help) return print(help_text().c_str());
    if (options.action == Options::Action::version) return print(version_text);
    if (options.action == Options::Action::list_ports) {
        const std::string lines = port_list();
        // Nothing on standard output, as a script expects; a word for a person.
        if (lines.empty()) report("no serial ports found");
        return print(lines.c_str());
    }
    if (options.action == Options::Action::remove_stale_lock) {
        // The port as a run takes it: a bare device name is its /dev path.
        const std::string port = port_taken_as(options.port);
        std::string message;
        const int status = remove_stale_lock(port.c_str(), message);
        if (!message.empty()) report("%s", message.c_str());
        return status;
    }

    prepare_standard_streams();
    // A bare device name ("ttyUSB0", "pts/3") that names no file here is
    // the device under /dev, where the system has that rule (Linux).
    const std::string named_as = options.port;
    const std::string port_name = port_taken_as(options.port);
    options.port = port_name.c_str();
    const bool taken_as_other = port_name != named_as;
    if (options.trace != nullptr) {
        // Refused before anything is created: the trace would destroy the
        // input, the program would read its own trace or write its
        // messages into it, or the trace would go to a device (the port
        // itself) instead of a file.
        if (const std::string why = trace_refusal(options.trace, device_path_of(options.port)); !why.empty()) {
            report("trace %s: %s", printable(trace_shown_as(options.trace)).c_str(), why.c_str());
            return EX_USAGE;
        }
    }
    catch_end_events();
    OrderlyEnd end(settings.exit);
    const std::unique_ptr<HostSystem> system = open_host_system();

    PortOpening opening = settings.open_port ? settings.open_port(options.port, options.trace)
                                             : open_port(options.port, options.trace, give_up_rights_after_opening);
    if (opening.port) end.attach_port(opening.port.get());
    // An event during start-up (an open that waited) ends the run as that
    // event, whatever the open then said.
    if (take_events_noted()) system->act_on_events(end);
    if (!opening.port) {
        report("%s", opening.message.c_str());
        return opening.status;
    }
    if (!opening.notice.empty()) report("%s", opening.notice.c_str());

    // With the trace on standard output the message goes to standard
    // error, so that the trace stays a trace.
    const bool trace_on_output = options.trace != nullptr && names_standard_output(options.trace);
    if (const int failure = write_no87_message(std::getenv("NO87"), trace_on_output ? stderr : stdout); failure != 0) {
        end.fail(EX_IOERR, "%s: %s", trace_on_output ? "standard error" : "standard output", std::strerror(failure));
    }

    TimeSource& clock = settings.clock != nullptr ? *settings.clock : system_time_source();
    std::unique_ptr<StatusLine> status;
    // Standard error is asked only where its answer decides something: a
    // run that shows nothing makes no system call for it (the io port's
    // run makes none but its own).
    const StandardInput input = system->standard_input();
    const bool error_is_terminal =
        (options.status || status_shown(options, input, true)) && standard_error_is_terminal();
    if (status_shown(options, input, error_is_terminal)) {
        // A status that cannot be written is no reason to stop the pattern.
        status = std::make_unique<StatusLine>(
            options.port, error_is_terminal, monotonic_ns,
            [](const std::string& line) { (void)write_standard(stderr, line); }, standard_error_columns);
        status->introduce(opening.port->kind(), taken_as_other ? named_as : std::string(),
                          escape_ends_run(options, input));
        end.attach_status(status.get());
    }
    // The line on a terminal says it; anywhere else a line of its own.
    if (taken_as_other && (status == nullptr || !error_is_terminal)) {
        report("%s: taken as %s", printable(named_as.c_str()).c_str(), printable(port_name.c_str()).c_str());
    }
    // Under a service manager (systemd's Type=notify), the same pauses
    // tell it the run is ready, alive, and how it goes.
    const std::unique_ptr<ServiceManager> manager = open_service_manager();
    std::unique_ptr<ServiceNotices> notices;
    if (manager) {
        notices = std::make_unique<ServiceNotices>(*manager, monotonic_ns);
        end.attach_notices(notices.get());
    }
    HostedPlatform platform(*opening.port, *system, end, TimeOfDayService(clock, settings.idle_clock),
                            RunLimits{options.no_input, options.cycles}, status.get(), notices.get());
    end.attach_console(system.get());
    stop_key_start_up(platform);
    if (options.check_lines) {
        // Its outputs low and the break released however it ends; its
        // results after the status line's last line, which they would
        // otherwise follow on the same terminal line.
        CheckClosing closing(platform);
        end.attach_closing_writes(&closing);
        const std::vector<CheckSample> samples = run_line_check(platform);
        end.write_last_status_line();
        end.finish(print(check_results(samples).c_str()));
    }
    drive_cycle(platform);
    end.finish(0);  // not reached: the drive cycle ends the program itself
}

}  // namespace linepattern
