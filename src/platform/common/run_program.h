// The whole program, from the command line to the end of the drive
// cycle: each hosted platform defines it in its start_up.cpp.
#pragma once

#include "platform/common/options.h"

namespace linepattern {

int run_program(int argc, char** argv, const ProgramSettings& settings = {});

}  // namespace linepattern
