// Termination signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT) are caught and
// only noted; the platform looks at the note at each of its operations
// and ends the program from there, in ordinary context, so the trace and
// the terminal are put right before the process goes.
#pragma once

namespace linepattern {

void catch_termination_signals();

// The signal number caught, or 0 if none.
int caught_signal();

}  // namespace linepattern
