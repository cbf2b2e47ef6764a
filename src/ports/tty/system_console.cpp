// SPDX-License-Identifier: MIT
#include "ports/tty/system_console.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>

#include "util/posix/small_file.h"

namespace linepattern {

std::vector<dev_t> console_devices_of(const std::string& proc_consoles) {
    std::vector<dev_t> devices = {makedev(5, 1)};
    for (std::size_t at = 0; at < proc_consoles.size();) {
        std::size_t end = proc_consoles.find('\n', at);
        if (end == std::string::npos) end = proc_consoles.size();
        const std::string line = proc_consoles.substr(at, end - at);
        at = end + 1;
        // "ttyS0                -W- (EC p a)    4:64": the last field.
        const std::size_t last = line.find_last_of(" \t");
        dev_t device = 0;
        if (device_number_of(line.substr(last == std::string::npos ? 0 : last + 1), device)) devices.push_back(device);
    }
    return devices;
}

std::vector<dev_t> system_console_devices(const std::string& proc) {
    return console_devices_of(file_text(proc + "/consoles"));
}

namespace {

// Digits only, from `at`; where they end in `at`.
bool number_at(const std::string& text, std::size_t& at, unsigned& number) {
    const std::size_t from = at;
    unsigned long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - from < 9) {
        value = value * 10 + static_cast<unsigned long>(text[at++] - '0');
    }
    number = static_cast<unsigned>(value);
    return at > from && (at == text.size() || text[at] < '0' || text[at] > '9');
}

}  // namespace

bool device_number_of(const std::string& text, dev_t& device) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    unsigned major_number = 0, minor_number = 0;
    if (!number_at(text, at, major_number) || at >= text.size() || text[at] != ':') return false;
    ++at;
    if (!number_at(text, at, minor_number)) return false;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
    if (at != text.size()) return false;
    device = makedev(major_number, minor_number);
    return true;
}

bool is_console(dev_t device, const std::vector<dev_t>& consoles) {
    return std::find(consoles.begin(), consoles.end(), device) != consoles.end();
}

}  // namespace linepattern
