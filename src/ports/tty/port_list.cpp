// SPDX-License-Identifier: MIT
#include "ports/tty/port_list.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>

#include "ports/port_listing.h"
#include "ports/tty/device_lock.h"
#include "ports/tty/system_console.h"
#include "util/posix/small_file.h"
#include "util/printable.h"

namespace linepattern {

namespace {

// The folders from `path` (links resolved) up to the root, nearest first.
template <class Look>
std::string first_folder_up(const std::string& path, Look look) {
    // Links are resolved before the climb because a tty's "device" entry is itself a link: parents
    // taken from its unresolved text would lead back through the class folder and never reach the
    // hardware. The starting folder is looked at too, the root never is, and a path that resolves
    // to nothing ends the loop before the first look.
    for (std::string at = resolved_path(path); !at.empty() && at != "/"; at = parent_of(at)) {
        if (look(at)) return at;
    }
    return {};
}

// The USB device a tty hangs from: the nearest folder above its device
// that has an idVendor.
std::string usb_device_of(const std::string& device) {
    return first_folder_up(device, [](const std::string& at) { return exists(at + "/idVendor"); });
}

// The entries of a folder, without . and ..
std::vector<std::string> entries_of(const std::string& folder) {
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    // A folder that cannot be opened counts as an empty one, so a system without /dev/serial/by-id
    // gives ports without a by-id name rather than an error.
    if (directory == nullptr) return names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(directory);
    return names;
}

// Searches backwards, from the links to the device: a link with the target ../../ttyUSB0 has the
// last part ttyUSB0 and so matches that name. Where several links lead to one device, the first
// that readdir gives is taken.
std::string by_id_name(const std::string& dev, const std::string& name) {
    const std::string folder = dev + "/serial/by-id";
    for (const std::string& entry : entries_of(folder)) {
        if (last_part(link_target(folder + "/" + entry)) == name) return folder + "/" + entry;
    }
    return {};
}

// A tty's device number, from its "dev" file (major:minor), or 0.
dev_t device_number(const std::string& tty) {
    dev_t device = 0;
    // Number 0 stands for a "dev" file that is missing or does not parse.
    return device_number_of(first_line(tty + "/dev"), device) ? device : 0;
}

}  // namespace

// Newer kernels put the serial core's own "port" and "ctrl" devices
// between a tty and its hardware: they are passed over for the
// hardware's driver above them.
std::string serial_driver_of(const std::string& device) {
    std::string driver;
    // Returning false sends the climb one folder up, while `driver` keeps the last name seen. With
    // a "port" driver nearest, then "ctrl", then serial8250, the first two are overwritten and the
    // climb stops at serial8250.
    first_folder_up(device, [&](const std::string& at) {
        const std::string target = link_target(at + "/driver");
        if (target.empty()) return false;
        driver = last_part(target);
        return driver != "port" && driver != "ctrl";
    });
    // The climb can also run out at the root with "port" or "ctrl" as the last name seen; neither
    // is the hardware's driver, so the answer is then empty.
    return driver == "port" || driver == "ctrl" ? std::string() : driver;
}

// Nothing here fails: what sysfs does not tell leaves its field empty or 0, so a caller gets at
// least the path, even for a name that sysfs does not list.
SerialPortInfo serial_port_info(const std::string& name, const std::string& sys, const std::string& dev) {
    const std::string tty = sys + "/class/tty/" + name;
    SerialPortInfo port;
    port.path = dev + "/" + name;
    port.driver = serial_driver_of(tty + "/device");
    // Text that is no number becomes 0 through atoi, the same value as a tty that has no type
    // file.
    if (exists(tty + "/type")) port.uart_type = std::atoi(first_line(tty + "/type").c_str());
    const std::string usb = usb_device_of(tty + "/device");
    if (!usb.empty()) {
        // The colon keeps usb_id from being empty once a USB device is found, even if its ID files
        // give no text. port_kind and short_port_kind rely on that: an empty usb_id means to them
        // that the port is not USB.
        port.usb_id = first_line(usb + "/idVendor") + ":" + first_line(usb + "/idProduct");
        port.maker = first_line(usb + "/manufacturer");
        port.product = first_line(usb + "/product");
        port.serial = first_line(usb + "/serial");
    }
    port.by_id = by_id_name(dev, name);
    return port;
}

std::vector<SerialPortInfo> list_serial_ports(const std::string& sys, const std::string& dev,
                                              const std::string& proc, const std::string& locks) {
    // Read once, before the loop, since the same consoles are compared with each port.
    const std::vector<dev_t> consoles = system_console_devices(proc, sys).devices;
    std::vector<SerialPortInfo> ports;
    const std::string classes = sys + "/class/tty";
    for (const std::string& name : entries_of(classes)) {
        const std::string tty = classes + "/" + name;
        // Consoles, virtual terminals and ptys have no device behind them.
        if (!exists(tty + "/device")) continue;
        // Only a type file that says 0 drops the port. A tty without the file goes on, and its
        // uart_type stays 0, which here means that no type was given.
        if (exists(tty + "/type") && first_line(tty + "/type") == "0") continue;  // no UART
        SerialPortInfo port = serial_port_info(name, sys, dev);
        // One number serves both the console test and the name of the lock file, so the two speak
        // of the same device.
        const dev_t number = device_number(tty);
        port.console = is_console(number, consoles);
        port.locked_by = lock_holder(lock_file_of(locks, number, name));
        ports.push_back(port);
    }
    // readdir promises no order, so the sort makes the list the same from run to run. Paths
    // compare as text: /dev/ttyS10 comes before /dev/ttyS2.
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.path < b.path; });
    return ports;
}

namespace {

// The UARTs the serial core names by number (its PORT_ constants), as
// its /sys/class/tty/*/type gives them.
std::string uart_name(int type) {
    // Both callers ask only for types above 0. A number outside the table is still shown, 20 as
    // "type 20", so that a UART unknown here is not taken for a port without one.
    switch (type) {
        case 1: return "8250";
        case 2: return "16450";
        case 3: return "16550";
        case 4: return "16550A";
        case 5: return "Cirrus";
        case 6: return "ST16650";
        case 7: return "ST16650V2";
        case 8: return "TI16750";
        case 9: return "Startech";
        case 10: return "16C950";
        case 11: return "ST16654";
        case 12: return "XR16850";
        case 13: return "RSA";
        case 14: return "NS16550A";
        default: return "type " + std::to_string(type);
    }
}

}  // namespace

// USB is tested first, so an adapter that also reports a UART type is still described as an
// adapter. The driver and the USB texts go through printable because they end up on a terminal,
// and a device chooses its own maker, product and serial texts.
std::string port_kind(const SerialPortInfo& port) {
    const std::string driver = port.driver.empty() ? std::string() : " (" + printable(port.driver.c_str()) + ")";
    if (port.usb_id.empty()) {
        if (port.uart_type > 0) return uart_name(port.uart_type) + " UART" + driver;
        return "serial port" + driver;
    }
    std::string kind = "USB adapter" + driver + " " + printable(port.usb_id.c_str());
    // Empty fields are skipped along with their leading space: with neither maker nor product the
    // text runs "USB adapter (cdc_acm) 1234:5678", then the serial number if there is one.
    for (const std::string* field : {&port.maker, &port.product}) {
        if (!field->empty()) kind += " " + printable(field->c_str());
    }
    if (!port.serial.empty()) kind += ", serial " + printable(port.serial.c_str());
    return kind;
}

// Tests in the same order as port_kind, so the status line and the list agree on what a port is.
// The driver is left out where the UART's name already tells enough.
std::string short_port_kind(const SerialPortInfo& port) {
    const std::string driver = printable(port.driver.c_str());
    if (!port.usb_id.empty()) return driver.empty() ? "USB adapter" : driver + " USB adapter";
    if (port.uart_type > 0) return uart_name(port.uart_type) + " UART";
    return driver.empty() ? "serial port" : driver + " serial port";
}

std::vector<std::string> port_columns(const SerialPortInfo& port) {
    std::string note;
    // Puts a comma only between marks, so a locked console reads "system console, in use (process
    // 812)" and a free port has an empty note.
    auto add = [&note](const std::string& mark) { note += (note.empty() ? "" : ", ") + mark; };
    if (port.console) add("system console");
    if (port.locked_by > 0) add("in use (process " + std::to_string(port.locked_by) + ")");
    if (port.locked_by < 0) add("in use (a lock that names no process)");
    return {printable(port.path.c_str()), port_kind(port), printable(port.by_id.c_str()), note};
}

std::string port_lines(const std::vector<SerialPortInfo>& ports) {
    std::vector<ListColumns> rows;
    for (const SerialPortInfo& port : ports) rows.push_back(port_columns(port));
    // The headings must keep the order in which port_columns returns its fields; nothing but
    // position ties them together.
    return aligned_list({"PORT", "KIND", "BY-ID", "NOTE"}, rows);
}

}  // namespace linepattern
