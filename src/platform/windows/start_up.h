#pragma once

namespace linepattern {

struct ProgramSettings {
    // The time-of-day service sleeps instead of spinning on a repeated
    // reading; off only for a benchmark of the busy wait.
    bool idle_clock = true;
};

// The whole program on Windows: command line, start-up, the drive cycle.
int run_program(int argc, char** argv, const ProgramSettings& settings = {});

}  // namespace linepattern
