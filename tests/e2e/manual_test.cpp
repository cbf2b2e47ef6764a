// SPDX-License-Identifier: MIT
// The manual page: it renders without warnings, and it and --help tell
// the same options and the same version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "support/process.h"

#ifndef LINEPATTERN_MANUAL_PAGE
#error "LINEPATTERN_MANUAL_PAGE names docs/linepattern.1"
#endif

namespace linepattern {
namespace {

using testing::Launch;
using testing::read_file;
using testing::Running;
using testing::TemporaryFolder;

// The manual's text with groff's escaped hyphens as plain ones.
std::string manual_text() {
    std::string text = read_file(LINEPATTERN_MANUAL_PAGE);
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
    return text;
}

std::set<std::string> options_in(const std::string& text) {
    std::set<std::string> options;
    const std::regex option("(^|[^-a-z])(--?[a-zA-Z][a-z]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
        const std::string found = (*it)[2];
        if (found.rfind("--", 0) == 0 || found.size() == 2) options.insert(found);
    }
    return options;
}

// On every device it is read on: a terminal's (man), and ASCII, the
// Windows build's plain text (cmake/windows.cmake), which lacks many a
// glyph of the others. Through tbl, as its first line asks man to, for
// its tables.
TEST(Manual, RendersWithoutWarnings) {
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
    EXPECT_EQ(read_file(LINEPATTERN_MANUAL_PAGE).rfind("'\\\" t\n", 0), 0u) << "man runs tbl for the page";
    for (const char* device : {"ps", "utf8", "ascii"}) {
        const std::string command =
            std::string("groff -t -ww -man -T") + device + " '" + LINEPATTERN_MANUAL_PAGE + "' 2>&1 >/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string warnings;
        char block[1024];
        while (std::size_t got = fread(block, 1, sizeof block, pipe)) warnings.append(block, got);
        EXPECT_EQ(pclose(pipe), 0) << device;
        EXPECT_EQ(warnings, "") << device;
    }
}

TEST(Manual, AndHelpTellTheSameOptionsAndVersion) {
    const std::string help = Running(Launch{{"--help"}}).wait().out;
    const std::string manual = manual_text();
    const std::set<std::string> help_options = options_in(help);
    for (const char* option : {"--port", "--trace", "--help", "--version", "-p", "-t", "-h", "-V"}) {
        EXPECT_TRUE(help_options.count(option)) << option << " in --help";
    }
    // Every option of --help is in the manual's OPTIONS section.
    const std::string options_section = manual.substr(manual.find(".SH OPTIONS"));
    for (const std::string& option : help_options) {
        EXPECT_NE(options_section.find(option), std::string::npos) << option << " in the manual";
    }
    const std::string output = Running(Launch{{"--version"}}).wait().out;
    const std::string version = output.substr(0, output.find('\n'));  // "linepattern X.Y.Z"
    EXPECT_NE(manual.find("\"" + version + "\""), std::string::npos) << "the manual's title names " << version;
}

// The forms of the manual's SYNOPSIS as a reader sees them: each font
// macro's arguments run together, its lines a word apart, .br between
// forms.
std::vector<std::string> synopsis_forms(const std::string& manual) {
    const std::size_t from = manual.find(".SH SYNOPSIS\n");
    const std::size_t to = manual.find(".SH DESCRIPTION");
    std::istringstream lines(manual.substr(from + 13, to - from - 13));
    std::vector<std::string> forms(1);
    for (std::string line; std::getline(lines, line);) {
        if (line == ".br") {
            forms.emplace_back();
            continue;
        }
        std::string words;
        const std::size_t macro_end = line.find(' ');
        for (std::size_t at = macro_end; at != std::string::npos && at < line.size();) {
            if (line[at] == ' ') {
                ++at;
            } else if (line[at] == '"') {
                const std::size_t close = line.find('"', at + 1);
                words += line.substr(at + 1, close - at - 1);
                at = close + 1;
            } else {
                const std::size_t end = line.find(' ', at);
                words += line.substr(at, end == std::string::npos ? std::string::npos : end - at);
                at = end;
            }
        }
        if (!forms.back().empty()) forms.back() += ' ';
        forms.back() += words;
    }
    return forms;
}

// The one usage text: --help begins with it, a usage error ends with it
// in one line, and the manual's SYNOPSIS shows the same forms.
TEST(Manual, SynopsisHelpAndUsageErrorsGiveTheSameUsage) {
    const std::string help = Running(Launch{{"--help"}}).wait().out;
    std::vector<std::string> help_forms;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("usage: ", 0) == 0 || (!help_forms.empty() && line.rfind("       ", 0) == 0)) {
            help_forms.push_back(line.substr(7));
        } else {
            break;
        }
    }
    ASSERT_EQ(help_forms.size(), 4u) << help;
    EXPECT_EQ(synopsis_forms(manual_text()), help_forms);
    std::string all_forms;
    std::string in_one_line;
    for (const std::string& form : help_forms) {
        all_forms += form;
        in_one_line += (in_one_line.empty() ? "" : ", or ") + form;
    }
    for (const char* option : {"--quiet", "--no-input", "--cycles N", "[PORT]", "--list-ports", "--check-lines", "--remove-stale-lock PORT"}) {
        EXPECT_NE(all_forms.find(option), std::string::npos) << option;
    }
    const testing::Finished refused = Running(Launch{{"--bogus"}}).wait();
    EXPECT_EQ(refused.exit_status, 64);
    EXPECT_EQ(refused.err, "linepattern: unknown option '--bogus'; usage: " + in_one_line + "\n");
}

// EXIT STATUS: its table gives each status for Linux and for Windows,
// and every status in it, of either system, is explained below it.
TEST(Manual, TheExitStatusTableHasBothSystemsAndEachStatusIsExplained) {
    const std::string manual = manual_text();
    const std::size_t begin = manual.find(".SH EXIT STATUS"), end = manual.find(".SH ENVIRONMENT");
    ASSERT_LT(begin, end);
    const std::string section = manual.substr(begin, end - begin);
    std::istringstream lines(section);
    std::string line, previous;
    std::set<std::string> in_table, explained;
    bool in_rows = false;
    std::vector<std::string> heading;
    while (std::getline(lines, line)) {
        if (line == ".TE") in_rows = false;
        if (line == "_") {
            in_rows = true;
            continue;
        }
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '@');) cells.push_back(cell);
        if (cells.size() == 3 && !in_rows) heading = cells;
        if (in_rows) {
            ASSERT_EQ(cells.size(), 3u) << line;
            for (int system : {0, 1}) {
                const std::string status = cells[system].substr(0, cells[system].find('\\'));
                if (status != "-") in_table.insert(status);
            }
        }
        // The explanations: .TP, then the status as the tag's first word.
        if (previous == ".TP" && line.rfind(".B", 0) == 0) {
            std::string tag = line.substr(line.find(' ') + 1);
            explained.insert(tag.substr(0, tag.find(' ')));
        }
        previous = line;
    }
    EXPECT_EQ(heading, (std::vector<std::string>{"Linux", "Windows", "What ended the program"}));
    EXPECT_TRUE(in_table.count("-1073741510")) << "the console's end on Windows";
    EXPECT_EQ(in_table, explained);
}

// The command lines of EXAMPLES, as a reader would type them: groff's
// escapes undone, a line that ends in a backslash joined to the next.
std::vector<std::string> example_commands(const std::string& manual) {
    const std::string section = manual.substr(manual.find(".SH EXAMPLES"), manual.find(".SH REPORTING BUGS") -
                                                                               manual.find(".SH EXAMPLES"));
    std::vector<std::string> commands;
    std::istringstream lines(section);
    bool in_example = false;
    std::string line, command;
    while (std::getline(lines, line)) {
        if (line == ".nf") {
            in_example = true;
        } else if (line == ".fi") {
            in_example = false;
        } else if (in_example) {
            for (std::size_t at; (at = line.find("\\e")) != std::string::npos;) line.replace(at, 2, "\\");
            const bool continued = !line.empty() && line.back() == '\\';
            command += continued ? line.substr(0, line.size() - 1) : line;
            if (!continued) {
                commands.push_back(command);
                command.clear();
            }
        }
    }
    return commands;
}

// The examples that need no hardware and no service manager run as shown
// and end with status 0, in the order the manual gives them (the sigrok
// decoding reads the trace the example before it made), with standard
// input empty, as a run ends after a cycle then.
TEST(Manual, TheExamplesThatNeedNoHardwareRunAsShown) {
    const std::vector<std::string> commands = example_commands(manual_text());
    ASSERT_FALSE(commands.empty());
    TemporaryFolder folder;
    ASSERT_EQ(std::system(("mkdir " + folder.path("bin") + " && ln -s '" LINEPATTERN_BINARY "' " +
                           folder.path("bin/linepattern"))
                              .c_str()),
              0);
    const bool have_sigrok = std::system("command -v sigrok-cli >/dev/null 2>&1") == 0;
    int run = 0;
    for (const std::string& command : commands) {
        const bool simulated = command.find("--port sim") != std::string::npos;
        const bool listing = command == "linepattern --list-ports";
        const bool decoding = command.rfind("sigrok-cli ", 0) == 0;
        if (!simulated && !listing && !(decoding && have_sigrok)) continue;
        const std::string shell = "cd '" + folder.path("") + "' && PATH='" + folder.path("bin") +
                                  "':\"$PATH\" sh -c '" + command + "' </dev/null >/dev/null 2>&1";
        EXPECT_EQ(std::system(shell.c_str()), 0) << command;
        ++run;
    }
    EXPECT_GE(run, have_sigrok ? 4 : 3) << "the sim runs, the port list and the decoding";
}

}  // namespace
}  // namespace linepattern
