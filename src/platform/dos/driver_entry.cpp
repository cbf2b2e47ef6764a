// SPDX-License-Identifier: MIT
// The program's own logic on DOS. Built twice, under two names, with the
// namespace renamed for each: once with real arithmetic on the x87, once
// with it in software (-msoft-float).
#include "driver/drive_cycle.h"
#include "driver/stop_key.h"
#include "platform/dos/dos_platform.h"

#ifndef LINEPATTERN_ENTRY
#error "LINEPATTERN_ENTRY names this build's entry"
#endif

extern "C" [[noreturn]] void LINEPATTERN_ENTRY() {
    linepattern::DosPlatform platform;
    linepattern::stop_key_start_up(platform);
    linepattern::drive_cycle(platform);
    __builtin_unreachable();  // the drive cycle ends the process itself
}
