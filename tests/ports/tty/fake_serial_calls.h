// SPDX-License-Identifier: MIT
// The kernel, as far as the serial-device port sees it, for tests.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "ports/tty/serial_calls.h"

namespace linepattern::testing {

// The kernel, as far as the port sees it: records every call, and fails
// the ones a test names.
class FakeSerialCalls final : public SerialCalls {
public:
    struct Call {
        std::string name;
        unsigned long request = 0;
        int value = 0;
    };
    std::vector<Call> calls;
    std::map<std::string, int> failing;  // call name -> errno
    int failing_write = 0;                // fail the n-th register write (1-based); 0: none
    int fail_with = EIO;
    bool character_device = true;
    termios found{};  // what tcgetattr finds
    int modem_lines = TIOCM_DTR | TIOCM_RTS;  // what TIOCMGET finds
    bool refuse_cs5 = false;                  // tcsetattr fails for 5 data bits
    termios set{};    // what tcsetattr took
    std::vector<termios> given;  // every tcsetattr asked for, taken or not
    int open_flags = 0;
    dev_t device = makedev(188, 0);                // what the name and the opened file are (ttyUSB0)
    std::vector<dev_t> consoles = {makedev(5, 1)};  // the system console's devices
    bool consoles_known = true;                      // whether the system told them
    dev_t real = 0;            // what TIOCGDEV finds; 0: `device`

    // Queries that change nothing, not recorded.
    int stat(const char*, struct stat* status) override {
        *status = {};
        status->st_mode = character_device ? S_IFCHR : S_IFREG;
        status->st_rdev = device;
        return 0;
    }
    ConsoleDevices console_devices() override { return {consoles_known, consoles}; }
    int real_device(int, dev_t* found) override {
        *found = real != 0 ? real : device;
        return 0;
    }

    std::string locks;  // the lock folder; empty: none kept
    std::string lock_folder() override { return locks; }
    std::string kernel_name(dev_t, const char*) override { return "ttyUSB0"; }
    std::string driver = "ftdi_sio";  // the hardware's driver
    std::string driver_name(dev_t) override { return driver; }
    std::string kind = "ftdi_sio USB adapter";  // what the port is said to be
    std::string port_kind(dev_t) override { return kind; }

    // A real descriptor, of /dev/null, so that the platform's look at the
    // port (a poll) sees a device that is there.
    int open(const char*, int flags) override {
        open_flags = flags;
        return record("open") ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    }
    int close(int fd) override {
        ::close(fd);
        return record("close") ? 0 : -1;
    }
    int fstat(int, struct stat* status) override {
        *status = {};
        status->st_mode = character_device ? S_IFCHR : S_IFREG;
        status->st_rdev = device;
        return record("fstat") ? 0 : -1;
    }
    int flock(int, int operation) override { return record("flock", 0, operation) ? 0 : -1; }
    int get_flags(int) override { return record("get_flags") ? O_RDWR | O_NONBLOCK : -1; }
    int set_flags(int, int flags) override { return record("set_flags", 0, flags) ? 0 : -1; }
    int tcgetattr(int, termios* settings) override {
        *settings = found;
        return record("tcgetattr") ? 0 : -1;
    }
    int tcsetattr(int, const termios* settings) override {
        given.push_back(*settings);
        if (!record("tcsetattr")) return -1;
        if (refuse_cs5 && (settings->c_cflag & CSIZE) == CS5) {
            errno = EINVAL;
            return -1;
        }
        set = *settings;
        return 0;
    }
    int ioctl(int, unsigned long request) override { return ioctl_call(request, 0); }
    int ioctl(int, unsigned long request, int* value) override {
        if (request == TIOCMGET) {
            if (!record("TIOCMGET", request)) return -1;
            *value = modem_lines;
            return 0;
        }
        return ioctl_call(request, *value);
    }

    std::vector<Call> since(std::size_t first) const {
        return std::vector<Call>(calls.begin() + static_cast<long>(first), calls.end());
    }

private:
    bool record(const std::string& name, unsigned long request = 0, int value = 0) {
        calls.push_back({name, request, value});
        const auto failure = failing.find(name);
        if (failure == failing.end()) return true;
        errno = failure->second;
        return false;
    }
    int ioctl_call(unsigned long request, int value) {
        if (!record("ioctl", request, value)) return -1;
        // Register writes only: not the opening's own requests.
        const bool opening = request == TIOCEXCL || request == TIOCNXCL || request == TIOCMGET;
        if (!opening && ++writes_ == failing_write) {
            errno = fail_with;
            return -1;
        }
        return 0;
    }
    int writes_ = 0;
};

}  // namespace linepattern::testing
