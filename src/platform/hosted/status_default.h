// SPDX-License-Identifier: MIT
// Whether a run shows the status line: asked for with --status, and by
// default where a person runs the program at a terminal (keys from the
// keyboard, standard error on the screen), so that the run is seen to
// go and the way to end it is told. Anywhere else (input redirected,
// messages to a file or a journal, --no-input under a service manager)
// the program stays as silent as it has always been; --quiet silences
// the terminal's too.
#pragma once

#include "platform/hosted/options.h"
#include "platform/hosted/standard_input.h"

namespace linepattern {

constexpr bool status_shown(const Options& options, StandardInput input, bool error_is_terminal) {
    if (options.status) return true;
    if (options.quiet || options.no_input) return false;
    return input == StandardInput::console && error_is_terminal;
}

// Whether Escape ends the run: keys are read from the keyboard.
constexpr bool escape_ends_run(const Options& options, StandardInput input) {
    return !options.no_input && input == StandardInput::console;
}

}  // namespace linepattern
