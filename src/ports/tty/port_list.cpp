#include "ports/tty/port_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "ports/tty/device_lock.h"
#include "ports/tty/system_console.h"
#include "util/printable.h"

namespace linepattern {

namespace {

namespace fs = std::filesystem;

std::string first_line(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The USB device a tty hangs from: the nearest folder above its device
// that has an idVendor.
fs::path usb_device_of(const fs::path& device) {
    std::error_code error;
    for (fs::path at = fs::canonical(device, error); !error && at.has_relative_path(); at = at.parent_path()) {
        if (fs::exists(at / "idVendor", error)) return at;
    }
    return {};
}

// The driver of the device a tty belongs to. Newer kernels put the
// serial core's own "port" and "ctrl" devices between the two: they are
// passed over for the hardware's driver above them.
std::string driver_of(const fs::path& device) {
    std::error_code error;
    for (fs::path at = fs::canonical(device, error); !error && at.has_relative_path(); at = at.parent_path()) {
        std::error_code link_error;
        const std::string driver = fs::read_symlink(at / "driver", link_error).filename().string();
        if (link_error) continue;
        if (driver != "port" && driver != "ctrl") return driver;
    }
    return {};
}

std::string by_id_name(const std::string& dev, const std::string& name) {
    std::error_code error;
    const fs::path folder = fs::path(dev) / "serial" / "by-id";
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code link_error;
        const fs::path target = fs::read_symlink(entry.path(), link_error);
        if (!link_error && target.filename() == name) return entry.path().string();
    }
    return {};
}

// A tty's device number, from its "dev" file (major:minor), or 0.
dev_t device_number(const fs::path& tty) {
    dev_t device = 0;
    return device_number_of(first_line(tty / "dev"), device) ? device : 0;
}

}  // namespace

std::vector<SerialPortInfo> list_serial_ports(const std::string& sys, const std::string& dev,
                                              const std::string& proc, const std::string& locks) {
    const std::vector<dev_t> consoles = system_console_devices(proc);
    std::vector<SerialPortInfo> ports;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(sys) / "class" / "tty", error)) {
        const fs::path tty = entry.path();
        std::error_code link_error;
        // Consoles, virtual terminals and ptys have no device behind them.
        if (!fs::exists(tty / "device", link_error)) continue;
        const std::string name = tty.filename().string();
        if (fs::exists(tty / "type") && first_line(tty / "type") == "0") continue;  // no UART
        SerialPortInfo port;
        port.path = (fs::path(dev) / name).string();
        port.driver = driver_of(tty / "device");
        const fs::path usb = usb_device_of(tty / "device");
        if (!usb.empty()) {
            port.usb_id = first_line(usb / "idVendor") + ":" + first_line(usb / "idProduct");
            port.maker = first_line(usb / "manufacturer");
            port.product = first_line(usb / "product");
            port.serial = first_line(usb / "serial");
        }
        port.by_id = by_id_name(dev, name);
        const dev_t number = device_number(tty);
        port.console = is_console(number, consoles);
        port.locked_by = lock_holder(lock_file_of(locks, number, name));
        ports.push_back(port);
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.path < b.path; });
    return ports;
}

std::string port_line(const SerialPortInfo& port) {
    std::string line = printable(port.path.c_str());
    for (const std::string* field : {&port.driver, &port.usb_id, &port.maker, &port.product, &port.serial, &port.by_id}) {
        if (!field->empty()) line += "  " + printable(field->c_str());
    }
    if (port.console) line += "  system console";
    if (port.locked_by > 0) line += "  in use (process " + std::to_string(port.locked_by) + ")";
    if (port.locked_by < 0) line += "  in use (a lock that names no process)";
    return line;
}

}  // namespace linepattern
