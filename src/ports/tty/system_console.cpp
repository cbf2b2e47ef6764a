// SPDX-License-Identifier: MIT
#include "ports/tty/system_console.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>

#include "util/posix/small_file.h"

namespace linepattern {

std::vector<dev_t> console_devices_of(const std::string& proc_consoles) {
    // 5:1 is /dev/console itself, which is in the list whatever the text says, even when it is
    // empty.
    std::vector<dev_t> devices = {makedev(5, 1)};
    for (std::size_t at = 0; at < proc_consoles.size();) {
        std::size_t end = proc_consoles.find('\n', at);
        // A last line without a newline still counts; `at` then moves past the end of the text and
        // the loop stops.
        if (end == std::string::npos) end = proc_consoles.size();
        const std::string line = proc_consoles.substr(at, end - at);
        at = end + 1;
        // "ttyS0                -W- (EC p a)    4:64": the last field.
        const std::size_t last = line.find_last_of(" \t");
        dev_t device = 0;
        // A line without blanks is tried whole. One whose last field is no MAJOR:MINOR, or that
        // ends in a blank, does not parse and is skipped without ending the search.
        if (device_number_of(line.substr(last == std::string::npos ? 0 : last + 1), device)) devices.push_back(device);
    }
    return devices;
}

namespace {

// "tty0 ttyS0\n": each name's number, from its folder in the tty class.
std::vector<dev_t> active_console_devices(const std::string& sys) {
    const std::string names = file_text(sys + "/class/tty/console/active");
    std::vector<dev_t> devices;
    for (std::size_t at = 0; at < names.size();) {
        std::size_t end = names.find_first_of(" \t\n", at);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(at, end - at);
        at = end + 1;
        dev_t device = 0;
        // The name becomes part of a path, so one with a slash or a leading dot, which could lead
        // out of the class folder, is passed over. Empty names come from separators in a row, such
        // as a blank before the newline.
        if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') continue;
        if (device_number_of(first_line(sys + "/class/tty/" + name + "/dev"), device)) devices.push_back(device);
    }
    return devices;
}

// Digits only, from `at`; where they end in `at`.
bool number_at(const std::string& text, std::size_t& at, unsigned& number) {
    const std::size_t from = at;
    unsigned long value = 0;
    // At most nine digits are read, so the value stays within 999999999 and fits an unsigned int.
    // A tenth digit is left standing at `at`, and the check at the end then refuses the number
    // instead of cutting it short.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - from < 9) {
        value = value * 10 + static_cast<unsigned long>(text[at++] - '0');
    }
    number = static_cast<unsigned>(value);
    return at > from && (at == text.size() || text[at] < '0' || text[at] > '9');
}

}  // namespace

ConsoleDevices system_console_devices(const std::string& proc, const std::string& sys) {
    ConsoleDevices consoles;
    const std::string listed = file_text(proc + "/consoles");
    consoles.devices = console_devices_of(listed);
    // `known` tells a list that was found from the bare 5:1 that is there in any case. Only when
    // /proc/consoles gives no text are the names in sysfs tried, and if these give no number
    // either, `known` stays false.
    consoles.known = !listed.empty();
    if (consoles.known) return consoles;
    for (const dev_t device : active_console_devices(sys)) {
        consoles.devices.push_back(device);
        consoles.known = true;
    }
    return consoles;
}

bool device_number_of(const std::string& text, dev_t& device) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    unsigned major_number = 0, minor_number = 0;
    // The number must be followed at once by the colon, and the end of the text is tested before
    // the character there is read.
    if (!number_at(text, at, major_number) || at >= text.size() || text[at] != ':') return false;
    ++at;
    if (!number_at(text, at, minor_number)) return false;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
    // Only blanks or a newline may follow: "4:64\n" gives major 4 and minor 64, while "4:64x" and
    // "4: 64" are refused. `device` is written only after this last check, so a refused text
    // leaves the caller's value alone.
    if (at != text.size()) return false;
    device = makedev(major_number, minor_number);
    return true;
}

// Compares numbers, not names, so a port is recognised as the console by whatever path it was
// reached.
bool is_console(dev_t device, const std::vector<dev_t>& consoles) {
    return std::find(consoles.begin(), consoles.end(), device) != consoles.end();
}

}  // namespace linepattern
