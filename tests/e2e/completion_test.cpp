// SPDX-License-Identifier: MIT
// The bash completion as bash-completion loads it (its loader finds the
// file in a completions folder, as for an installed package): the
// options, the ports for --port and --port=, files for --trace and
// --trace=, and nothing after the options that end the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace linepattern {
namespace {

// What completing `words` (as bash splits them, "=" and ":" words of their own)
// gives, one a line, sorted, through bash-completion's loader, in `folder`.
std::string completed(const testing::TemporaryFolder& folder, const std::vector<std::string>& words) {
    std::string array, line;
    for (const std::string& word : words) {
        array += " '" + word + "'";
        const bool joined = line.empty() || word == "=" || word == ":" || line.back() == '=' || line.back() == ':';
        line += (joined ? "" : " ") + word;
    }
    const std::string script = folder.path("complete.sh");
    std::ofstream(script) << "source /usr/share/bash-completion/bash_completion\n"
                          << "export BASH_COMPLETION_USER_DIR='" << folder.path("user") << "'\n"
                          << "_completion_loader linepattern\n"
                          << "function=$(complete -p linepattern | sed 's/.*-F \\([^ ]*\\).*/\\1/')\n"
                          << "COMP_WORDS=(" << array << ")\n"
                          << "COMP_CWORD=" << words.size() - 1 << "\n"
                          << "COMP_LINE='" << line << "'\n"
                          << "COMP_POINT=${#COMP_LINE}\n"
                          << "cd '" << folder.path("files") << "'\n"
                          << "\"$function\" linepattern \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                          << "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort\n";
    return testing::shell_output("bash " + script + " 2>&1");
}

TEST(Completion, AsItsLoaderFindsItCompletesEachPlace) {
    if (!std::filesystem::exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "no bash-completion";
    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder.path("user/completions"));
    std::filesystem::copy_file(LINEPATTERN_COMPLETION, folder.path("user/completions/linepattern"));
    std::filesystem::create_directories(folder.path("files/traces"));
    std::ofstream(folder.path("files/run.vcd")).close();
    std::ofstream(folder.path("files/rest.txt")).close();

    const std::string program = LINEPATTERN_BINARY;
    // The ports --list-ports names (and their by-id names), but the
    // system console's.
    const std::string listed = testing::shell_output(
        program + " --list-ports | awk 'NR == 1 && $1 == \"PORT\" { next } /  system console/ { next } { print $1; for (i = 2; i <= NF; i++) if ($i ~ /^\\/dev\\/serial\\/by-id\\//) print $i }' | LC_ALL=C sort");
    const struct {
        std::vector<std::string> words;
        std::string expected;
    } cases[] = {
        {{program, "--po"}, "--port\n"},
        {{program, "--l"}, "--list-ports\n"},
        {{program, "--st"}, "--status\n"},
        {{program, "--ch"}, "--check-lines\n"},
        {{program, "--port", "s"}, "sim\nsim:loopback\n"},
        {{program, "--port", "sim", ":", "l"}, "loopback\n"},  // bash has split the colon off
        {{program, "--q"}, "--quiet\n"},
        {{program, "--rem"}, "--remove-stale-lock\n"},
        {{program, "-p", "i"}, "io\n"},
        {{program, "--port", "=", "s"}, "sim\nsim:loopback\n"},
        {{program, "--port", "/"}, listed.empty() ? "\n" : listed},
        {{program, "s"}, "sim\nsim:loopback\n"},  // the port on its own
        {{program, "--port", "P"}, "\n"},  // the heading of --list-ports is no port
        {{program, "--trace", "r"}, "rest.txt\nrun.vcd\n"},
        {{program, "--trace", "=", "ru"}, "run.vcd\n"},
        {{program, "-t", "tr"}, "traces\n"},
        {{program, "--cycles", ""}, "\n"},
        {{program, "--help", "--p"}, "\n"},
        {{program, "--version", ""}, "\n"},
        {{program, "--list-ports", "--p"}, "\n"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& word : c.words) shown += word == program ? "linepattern" : " " + word;
        EXPECT_EQ(completed(folder, c.words), c.expected) << shown;
    }
    // Every long option --help shows, and no other.
    const std::string help_options = testing::shell_output(
        program + " --help | grep -o -- '--[a-z][-a-z]*' | sed -n '/^--[a-z]/p' | LC_ALL=C sort -u");
    EXPECT_EQ(completed(folder, {program, "--"}), help_options);
}

}  // namespace
}  // namespace linepattern
