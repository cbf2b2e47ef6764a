// SPDX-License-Identifier: MIT
// QEMU's log of a guest's UART register writes (-d trace:serial_write),
// and the markers the guest's console writes among them.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace linepattern::testing {

inline constexpr int thr = 0, lcr = 3, mcr = 4;  // register offsets

struct RegisterWrite {
    int offset;
    int value;
};

// Every register write, in order, whichever UART it went to.
inline std::vector<RegisterWrite> parse_serial_log(const std::string& text) {
    std::vector<RegisterWrite> writes;
    const std::regex write_line("serial_write write addr 0x([0-9a-f]+) val 0x([0-9a-f]+)");
    std::istringstream lines(text);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, write_line)) {
            writes.push_back({std::stoi(match[1], nullptr, 16), std::stoi(match[2], nullptr, 16)});
        }
    }
    return writes;
}

// The console's data bytes, one character per register write (a NUL for
// a write that is no printable data byte), so that a marker's place in
// the text is its place among the writes.
inline std::string marker_text(const std::vector<RegisterWrite>& writes) {
    std::string text;
    for (const RegisterWrite& write : writes) {
        text += write.offset == thr && write.value >= 32 && write.value < 127 ? static_cast<char>(write.value) : '\0';
    }
    return text;
}

// The LCR and MCR writes between "@@begin NAME@@" and "@@end NAME@@";
// `found` tells whether both markers are there.
inline std::vector<RegisterWrite> line_writes_between(const std::vector<RegisterWrite>& writes,
                                                      const std::string& text, const std::string& name,
                                                      bool& found) {
    const std::string begin = "@@begin " + name + "@@", end = "@@end " + name + "@@";
    const std::size_t from = text.find(begin), to = text.find(end);
    std::vector<RegisterWrite> between;
    found = from != std::string::npos && to != std::string::npos;
    if (!found) return between;
    for (std::size_t at = from + begin.size(); at < to; ++at) {
        if (writes[at].offset == lcr || writes[at].offset == mcr) between.push_back(writes[at]);
    }
    return between;
}

}  // namespace linepattern::testing
