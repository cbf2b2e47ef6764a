// SPDX-License-Identifier: MIT
#include "ports/port_listing.h"

#include <algorithm>

namespace linepattern {

namespace {

std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    // Skips UTF-8 continuation bytes (binary 10xxxxxx): "é" is 0xC3 0xA9, of which only 0xC3
    // counts, giving one character.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace

std::string aligned_list(const ListColumns& heading, const std::vector<ListColumns>& rows) {
    if (rows.empty()) return {};
    std::vector<std::size_t> widths(heading.size(), 0);
    auto measure = [&](const ListColumns& row) {
        // The heading fixes the number of columns: a shorter row leaves the rest alone, and cells
        // beyond the heading are neither measured nor printed.
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], characters(row[i]));
        }
    };
    measure(heading);
    for (const ListColumns& row : rows) measure(row);
    auto line_of = [&](const ListColumns& row) {
        std::string line;
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            if (i > 0) line += "  ";
            line += row[i];
            // Cannot go below zero, since every row printed was measured first. With a width of 7,
            // "io" gets five spaces; std::setw-style padding by bytes would misalign non-ASCII
            // text.
            line.append(widths[i] - characters(row[i]), ' ');
        }
        // An empty last column, or the padding of the last, leaves nothing behind.
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line + "\n";
    };
    std::string text = line_of(heading);
    for (const ListColumns& row : rows) text += line_of(row);
    return text;
}

}  // namespace linepattern
