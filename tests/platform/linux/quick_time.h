// SPDX-License-Identifier: MIT
// The virtual clock as the Linux platform tests run it: a hundredth of a
// second per look from 10:00 and sleeps that take no time, so that
// pauses pass at once; the watched descriptor looked at as the real
// clock's sleep watches it; a signal raised at a chosen look, if asked.
#pragma once

#include <poll.h>

#include "platform/hosted/virtual_time.h"

namespace linepattern::testing {

inline void make_quick(VirtualTime& time, int raise_at_look = 0, int signal = 0) {
    time.step = ns_per_hundredth;
    time.sleeps_pass = false;
    time.raise_at_look = raise_at_look;
    time.signal = signal;
    time.watched_reports = [](int watched) {
        pollfd descriptor{watched, 0, 0};
        return poll(&descriptor, 1, 0) > 0;
    };
}

}  // namespace linepattern::testing
