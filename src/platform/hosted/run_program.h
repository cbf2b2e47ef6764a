// SPDX-License-Identifier: MIT
// The whole hosted program, from the command line to the end of the
// drive cycle (start_up.cpp), and what a test may put in the place of the
// system's own parts to drive the real sequence.
#pragma once

#include <functional>

#include "platform/hosted/options.h"
#include "platform/hosted/orderly_end.h"
#include "platform/hosted/time_of_day.h"
#include "ports/port_backend.h"

namespace linepattern {

// Opens the named port, traced to `trace_path` when that is not null.
using PortOpener = std::function<PortOpening(const char* name, const char* trace_path)>;

// How a run's start-up is set.
struct ProgramSettings {
    // The time-of-day service sleeps instead of spinning on a repeated
    // reading; off only for a benchmark of the busy wait.
    bool idle_clock = true;
    // The system's clocks, the port table and the C library's exit,
    // unless a test names its own.
    TimeSource* clock = nullptr;
    PortOpener open_port;
    OrderlyEnd::ExitFunction exit = nullptr;
};

// argv in UTF-8 (on Windows made so from the wide command line).
int run_program(int argc, char** argv, const ProgramSettings& settings = {});

}  // namespace linepattern
