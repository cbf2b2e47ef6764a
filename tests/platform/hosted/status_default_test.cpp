// SPDX-License-Identifier: MIT
// When the status line is shown without being asked for: only where a
// person runs the program at a terminal, and never against --quiet or
// --no-input; and when it may promise that Escape ends the run.
#include "platform/hosted/status_default.h"

#include <gtest/gtest.h>

namespace linepattern {
namespace {

Options options_with(bool status, bool quiet, bool no_input) {
    Options options;
    options.status = status;
    options.quiet = quiet;
    options.no_input = no_input;
    return options;
}

TEST(StatusDefault, ShownAtATerminalAndWhereAskedFor) {
    using In = StandardInput;
    const struct {
        const char* what;
        Options options;
        In input;
        bool error_is_terminal;
        bool shown;
        bool escape_ends_it;
    } cases[] = {
        {"a person at a terminal", options_with(false, false, false), In::console, true, true, true},
        {"--quiet at a terminal", options_with(false, true, false), In::console, true, false, true},
        {"messages to a file", options_with(false, false, false), In::console, false, false, true},
        {"input from a file", options_with(false, false, false), In::not_a_device, true, false, false},
        {"input from /dev/null", options_with(false, false, false), In::other_device, true, false, false},
        {"nohup's input", options_with(false, false, false), In::no_input, true, false, false},
        {"--no-input at a terminal", options_with(false, false, true), In::console, true, false, false},
        {"--status into a journal", options_with(true, false, true), In::other_device, false, true, false},
        {"--status, input redirected", options_with(true, false, false), In::not_a_device, true, true, false},
        {"--status at a terminal", options_with(true, false, false), In::console, true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_shown(c.options, c.input, c.error_is_terminal), c.shown) << c.what;
        EXPECT_EQ(escape_ends_run(c.options, c.input), c.escape_ends_it) << c.what;
    }
}

}  // namespace
}  // namespace linepattern
