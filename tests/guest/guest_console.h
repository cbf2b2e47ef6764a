// SPDX-License-Identifier: MIT
// What a test guest's init writes on its console, for the tests to read:
// fields as "@@KIND NAME VALUE@@", files as "@@file NAME", base64, "@@".
#pragma once

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/process.h"

namespace linepattern::testing {

inline std::string console_field(const std::string& console, const std::string& kind, const std::string& name) {
    const std::regex field("@@" + kind + " " + name + " ([^@]*)@@");
    std::smatch match;
    return std::regex_search(console, match, field) ? match[1].str() : "";
}

inline std::string console_file(const std::string& console, const std::string& name) {
    const std::string head = "@@file " + name + "\n";
    const std::size_t from = console.find(head);
    if (from == std::string::npos) return "";
    const std::size_t to = console.find("\n@@", from + head.size());
    return base64_decode(console.substr(from + head.size(), to - from - head.size()));
}

// A guest booted once for a whole test suite, by a script that writes
// its files into a folder: whether it booted, and what its console said.
class BootedGuest {
public:
    // Runs `script` with `arguments` (each quoted), its output into
    // FOLDER.out, unless QEMU is missing; then reads FOLDER/CONSOLE.
    void boot(const std::string& script, const std::string& folder, const std::vector<std::string>& arguments,
              const std::string& console = "console.log") {
        folder_ = folder;
        if (std::system("command -v qemu-system-x86_64 >/dev/null 2>&1") != 0) {
            skipped_ = true;
            return;
        }
        std::string command = script;
        for (const std::string& argument : arguments) command += " '" + argument + "'";
        booted_ = std::system((command + " > '" + folder + ".out' 2>&1").c_str()) == 0;
        console_ = read_file(folder + "/" + console);
        std::erase(console_, '\r');  // the console's line ends are CR LF
    }

    bool skipped() const { return skipped_; }
    bool booted() const { return booted_; }
    const std::string& console() const { return console_; }
    // What the boot script wrote, for a guest that did not boot.
    std::string boot_output() const { return read_file(folder_ + ".out"); }
    std::string file(const std::string& name) const { return read_file(folder_ + "/" + name); }

    std::string field(const std::string& kind, const std::string& name) const {
        return console_field(console_, kind, name);
    }
    std::string guest_file(const std::string& name) const { return console_file(console_, name); }

private:
    std::string folder_, console_;
    bool skipped_ = false, booted_ = false;
};

// In a suite's SetUp: skips without QEMU, fails if the guest did not boot.
#define LINEPATTERN_REQUIRE_GUEST(guest)                                                  \
    do {                                                                                 \
        if ((guest).skipped()) GTEST_SKIP() << "qemu-system-x86_64 is not installed";    \
        ASSERT_TRUE((guest).booted()) << (guest).boot_output();                          \
    } while (false)

}  // namespace linepattern::testing
