// SPDX-License-Identifier: MIT
// Signals, caught and only noted: the platform looks at the notes at each
// of its operations and acts from there, in ordinary context, so that the
// terminal and the trace are put right before the process stops or goes.
//
// - Termination: every catchable signal whose default action ends the
//   process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, the
//   real-time signals and the rest) ends the program in order with
//   128 + its number. The fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
//   SIGTRAP, SIGSYS, SIGABRT) are caught once: sent with kill they end it
//   in order; a real fault strikes again with the default action.
// - Job control: SIGTSTP, SIGTTIN and SIGTTOU put the terminal back as
//   found, then stop the process as their default would; SIGCONT takes
//   the terminal again.
// - SIGPIPE and SIGXFSZ are ignored, so that a write to a pipe nobody
//   reads or past a file-size limit fails (EPIPE, EFBIG) and is reported.
//
// A signal the program inherits as ignored stays ignored, as with nohup.
#pragma once

#include <csignal>

namespace linepattern {

// Also ignores SIGPIPE and SIGXFSZ.
void catch_signals();

// Each signal caught also sets events_noted (host_system.h), which the
// platform looks at before every operation.

// The termination signal caught, or 0 if none.
int caught_signal();

// The job-control stop signal caught since the last call, or 0; taking it
// clears it.
int take_stop_signal();

// Whether SIGCONT came since the last call; taking it clears it.
bool take_continued();

// Stops the process as `number` (SIGTSTP, SIGTTIN, SIGTTOU) does by
// default; returns once it is continued.
void stop_as(int number);

}  // namespace linepattern
