// SPDX-License-Identifier: MIT
// The manual page: it renders without warnings, and it and --help tell
// the same options and the same version.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "support/process.h"

#ifndef LINEPATTERN_MANUAL_PAGE
#error "LINEPATTERN_MANUAL_PAGE names docs/linepattern.1"
#endif

namespace linepattern {
namespace {

using testing::Launch;
using testing::read_file;
using testing::Running;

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
// glyph of the others.
TEST(Manual, RendersWithoutWarnings) {
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
    for (const char* device : {"ps", "utf8", "ascii"}) {
        const std::string command =
            std::string("groff -ww -z -man -T") + device + " '" + LINEPATTERN_MANUAL_PAGE + "' 2>&1";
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

}  // namespace
}  // namespace linepattern
