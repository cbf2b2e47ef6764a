// SPDX-License-Identifier: MIT
#include "ports/com/com_port_list.h"

#include <windows.h>

#include <algorithm>

#include "ports/com/com_port.h"
#include "ports/port_listing.h"
#include "util/printable.h"

namespace linepattern {

void sort_com_ports(std::vector<ComPortInfo>& ports) {
    // COM2 before COM10; a name that is no COM port's (0) goes last.
    std::sort(ports.begin(), ports.end(), [](const ComPortInfo& a, const ComPortInfo& b) {
        const int x = com_port_number(a.name.c_str()), y = com_port_number(b.name.c_str());
        // Exactly one of the two is no COM port: y == 0 then means that b is, so a goes first.
        // COM3 (3) against CNCA0 (0) gives true, and the reverse gives false.
        if ((x == 0) != (y == 0)) return y == 0;
        if (x != y) return x < y;
        // Reached with equal numbers, as for two names that both give 0: the text settles their
        // order.
        return a.name < b.name;
    });
}

std::vector<ComPortInfo> list_com_ports() {
    std::vector<ComPortInfo> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return ports;  // no serial port was ever there
    }
    for (DWORD index = 0;; ++index) {
        char device[256];
        // Both lengths go in as capacities and come back as the lengths written, so they are set
        // afresh for each value.
        DWORD device_length = sizeof device;
        BYTE name[256];
        // One byte is held back for the terminator written below, since registry data need not
        // carry its own: name_length is at most 255, the last index.
        DWORD name_length = sizeof name - 1;
        DWORD type = 0;
        const LONG result =
            RegEnumValueA(key, index, device, &device_length, nullptr, &type, name, &name_length);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS || type != REG_SZ) continue;
        name[name_length] = '\0';
        std::string text(reinterpret_cast<const char*>(name));
        while (!text.empty() && text.back() == '\0') text.pop_back();
        // The value's data is the port's name and the value's own name is the device;
        // device_length comes back without the terminator.
        ports.push_back(ComPortInfo{text, std::string(device, device_length)});
    }
    RegCloseKey(key);
    const std::vector<ComPortInfo> named = device_manager_names();
    for (ComPortInfo& port : ports) {
        for (const ComPortInfo& known : named) {
            // A port that Device Manager does not name keeps friendly empty, which the columns
            // show as "serial port".
            if (known.name == port.name) port.friendly = known.friendly;
        }
    }
    sort_com_ports(ports);
    return ports;
}

// A device name is full of backslashes: shown as Windows writes it.
std::vector<std::string> com_port_columns(const ComPortInfo& port) {
    return {printable(port.name.c_str()), port.friendly.empty() ? "serial port" : printable(port.friendly.c_str()),
            printable(port.device.c_str())};
}

std::string com_port_kind(const std::vector<ComPortInfo>& ports, const char* name) {
    const int number = com_port_number(name);
    for (const ComPortInfo& port : ports) {
        // Numbers are compared, not text, so that com3, COM3: and \\.\COM3 all find COM3. A name
        // that gives 0 matches nothing, or it would match every other name that gives 0.
        if (number == 0 || com_port_number(port.name.c_str()) != number) continue;
        std::string friendly = port.friendly;
        const std::string own = " (" + port.name + ")";
        // "USB Serial Port (COM3)" has 22 characters and " (COM3)" 7, which leaves the first 15. A
        // name that is nothing but the suffix is kept whole.
        if (friendly.size() > own.size() && friendly.compare(friendly.size() - own.size(), own.size(), own) == 0) {
            friendly.resize(friendly.size() - own.size());
        }
        if (!friendly.empty()) return printable(friendly.c_str());
        if (!port.device.empty()) return "serial port " + printable(port.device.c_str());
        return "serial port";
    }
    return "COM port";
}

std::string com_port_lines(const std::vector<ComPortInfo>& ports) {
    std::vector<ListColumns> rows;
    for (const ComPortInfo& port : ports) rows.push_back(com_port_columns(port));
    return aligned_list({"PORT", "KIND", "DEVICE"}, rows);
}

}  // namespace linepattern
