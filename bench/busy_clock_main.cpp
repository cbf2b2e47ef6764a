// linepattern with the busy wait of old: every request of the time-of-day
// service answers at once. Only for comparing against the real program.
// The platform's start-up header (Linux's or Windows'), named by the build.
#ifndef LINEPATTERN_START_UP
#define LINEPATTERN_START_UP "platform/linux/start_up.h"
#endif
#include LINEPATTERN_START_UP

int main(int argc, char** argv) {
    linepattern::ProgramSettings settings;
    settings.idle_clock = false;
    return linepattern::run_program(argc, argv, settings);
}
