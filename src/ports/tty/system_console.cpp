#include "ports/tty/system_console.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace linepattern {

std::vector<dev_t> console_devices_of(const std::string& proc_consoles) {
    std::vector<dev_t> devices = {makedev(5, 1)};
    std::istringstream lines(proc_consoles);
    std::string line;
    while (std::getline(lines, line)) {
        // "ttyS0                -W- (EC p a)    4:64": the last field.
        const std::size_t last = line.find_last_of(" \t");
        dev_t device = 0;
        if (device_number_of(line.substr(last == std::string::npos ? 0 : last + 1), device)) devices.push_back(device);
    }
    return devices;
}

std::vector<dev_t> system_console_devices(const std::string& proc) {
    std::ifstream in(proc + "/consoles");
    std::ostringstream text;
    text << in.rdbuf();
    return console_devices_of(text.str());
}

bool device_number_of(const std::string& text, dev_t& device) {
    unsigned major_number = 0, minor_number = 0;
    char colon = 0, rest = 0;
    std::istringstream numbers(text);
    if (!(numbers >> major_number >> colon >> minor_number) || colon != ':' || numbers >> rest) return false;
    device = makedev(major_number, minor_number);
    return true;
}

bool is_console(dev_t device, const std::vector<dev_t>& consoles) {
    return std::find(consoles.begin(), consoles.end(), device) != consoles.end();
}

}  // namespace linepattern
