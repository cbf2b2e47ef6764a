// SPDX-License-Identifier: MIT
#include "ports/tty/serial_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "ports/tty/kernel_name.h"
#include "ports/tty/port_list.h"
#include "ports/tty/system_console.h"
#include "util/posix/small_file.h"

namespace linepattern {

namespace {

// /sys/dev/char/MAJOR:MINOR links to the device's folder, named as the
// kernel names it.
std::string sys_dev_char(dev_t device) {
    // For device 188:0 this gives /sys/dev/char/188:0.
    return "/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// TIOCGDEV's number, which the C library's headers do not decode.
int real_device_of(int fd, dev_t* device) {
    // The kernel writes an unsigned int, narrower than the C library's dev_t on Linux, so it is
    // received in one and widened afterwards. Device 4:64 arrives as 4 * 256 + 64 = 1088, the
    // number makedev gives too. On failure `device` is left as it was.
    unsigned int number = 0;
    if (::ioctl(fd, TIOCGDEV, &number) != 0) return -1;
    *device = static_cast<dev_t>(number);
    return 0;
}

// Linux's Unix98 pty devices: majors 136 to 143 (devices.txt).
bool is_pty(dev_t device) { return major(device) >= 136 && major(device) <= 143; }

// Keeps no state. Most methods pass straight to the system call, leaving its result and errno to
// the caller; the leading :: is needed because the members have the same names and would otherwise
// call themselves.
class SystemSerialCalls final : public SerialCalls {
public:
    int stat(const char* path, struct stat* status) override { return ::stat(path, status); }
    ConsoleDevices console_devices() override { return system_console_devices(); }
    std::string lock_folder() override { return "/run/lock"; }
    std::string kernel_name(dev_t device, const char* path) override { return kernel_name_of(device, path); }
    // The tty's own folder is not the hardware's: its "device" link leads there, and
    // serial_driver_of climbs from that point.
    std::string driver_name(dev_t device) override { return serial_driver_of(sys_dev_char(device) + "/device"); }
    std::string port_kind(dev_t device) override {
        // No path is at hand here, so the name has to come from sysfs or from a node in /dev with
        // this number. Without a name there is no folder in the tty class to read, and the number
        // alone must decide: 136:3 is a pseudo-terminal.
        const std::string name = kernel_name_of(device, "");
        if (name.empty()) return is_pty(device) ? "pseudo-terminal" : "serial device";
        return short_port_kind(serial_port_info(name));
    }
    int open(const char* path, int flags) override { return ::open(path, flags); }
    int close(int fd) override { return ::close(fd); }
    int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
    int real_device(int fd, dev_t* device) override { return real_device_of(fd, device); }
    int flock(int fd, int operation) override { return ::flock(fd, operation); }
    int get_flags(int fd) override { return ::fcntl(fd, F_GETFL); }
    int set_flags(int fd, int flags) override { return ::fcntl(fd, F_SETFL, flags); }
    int tcgetattr(int fd, termios* settings) override { return ::tcgetattr(fd, settings); }
    int tcsetattr(int fd, const termios* settings) override {
        // TCSANOW changes the settings at once, without waiting for output still queued. tcsetattr
        // returns 0 if any of the changes was made, so success does not prove that each one holds.
        return ::tcsetattr(fd, TCSANOW, settings);
    }
    int ioctl(int fd, unsigned long request) override { return ::ioctl(fd, request); }
    int ioctl(int fd, unsigned long request, int* value) override {
        return ::ioctl(fd, request, value);
    }
};

}  // namespace

SerialCalls& system_serial_calls() {
    // Built at the first call and kept until the program ends; callers borrow the reference and
    // must not delete it.
    static SystemSerialCalls calls;
    return calls;
}

}  // namespace linepattern
