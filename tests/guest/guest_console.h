// What a test guest's init writes on its console, for the tests to read:
// fields as "@@KIND NAME VALUE@@", files as "@@file NAME", base64, "@@".
#pragma once

#include <regex>
#include <string>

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

}  // namespace linepattern::testing
