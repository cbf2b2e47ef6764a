// SPDX-License-Identifier: MIT
// The bash completion: the options, and for --port the named ports and
// those --list-ports finds, asked of the program being completed.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"

namespace linepattern {
namespace {

// What completing the words gives, one a line.
std::string completed(const std::string& words, int current) {
    return testing::shell_output("bash -c 'source " LINEPATTERN_COMPLETION "; COMP_WORDS=(" + words +
                                 "); COMP_CWORD=" + std::to_string(current) +
                                 "; _linepattern; printf \"%s\\n\" \"${COMPREPLY[@]}\"'");
}

TEST(Completion, CompletesTheOptionsAndThePorts) {
    const std::string program = LINEPATTERN_BINARY;
    EXPECT_EQ(completed(program + " --po", 1), "--port\n");
    EXPECT_EQ(completed(program + " --l", 1), "--list-ports\n");
    EXPECT_EQ(completed(program + " --port s", 2), "sim\n");
    EXPECT_EQ(completed(program + " -p i", 2), "io\n");
    // Every port --list-ports names is offered.
    const std::string listed = testing::shell_output(program + " --list-ports | awk '{ print $1 }'");
    const std::string offered = completed(program + " --port /", 2);
    EXPECT_EQ(offered, listed);
}

}  // namespace
}  // namespace linepattern
