// SPDX-License-Identifier: MIT
// linepattern with the busy wait of old: every request of the time-of-day
// service answers at once. Only for comparing against the real program.
#include "platform/hosted/run_program.h"

int main(int argc, char** argv) {
    linepattern::ProgramSettings settings;
    settings.idle_clock = false;
    return linepattern::run_program(argc, argv, settings);
}
