// SPDX-License-Identifier: MIT
// The system calls the serial-device port makes, behind a seam so that
// tests can stand in for the kernel and record every call.
#pragma once

#include <sys/stat.h>
#include <termios.h>

#include <string>
#include <vector>

#include "ports/tty/system_console.h"

namespace linepattern {

// Each returns what the system call returns, -1 with errno set on failure.
class SerialCalls {
public:
    virtual ~SerialCalls() = default;
    // What the name is, before anything is opened.
    virtual int stat(const char* path, struct stat* status) = 0;
    // The devices of the system console (system_console.h).
    virtual ConsoleDevices console_devices() = 0;
    // Where UUCP locks are kept (/run/lock); empty: no lock is kept.
    virtual std::string lock_folder() = 0;
    // The kernel's name of the character device `device` (ttyUSB0), from
    // its number (kernel_name.h), `path` the name it was given; empty for
    // one the kernel lists no name for (a pty).
    virtual std::string kernel_name(dev_t device, const char* path) = 0;
    // The kernel driver of the hardware behind the character device
    // `device` (serial8250, ftdi_sio), from sysfs; empty where none is
    // known.
    virtual std::string driver_name(dev_t device) = 0;
    // What the character device `device` is, in a few words
    // (short_port_kind): "16550A UART", "ftdi_sio USB adapter", or for
    // one the kernel lists no name for, "pseudo-terminal" or "serial
    // device".
    virtual std::string port_kind(dev_t device) = 0;
    virtual int open(const char* path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int fstat(int fd, struct stat* status) = 0;
    // The device behind the open terminal `fd` (TIOCGDEV): /dev/tty's and
    // /dev/console's are the terminal they stand for.
    virtual int real_device(int fd, dev_t* device) = 0;
    virtual int flock(int fd, int operation) = 0;
    virtual int get_flags(int fd) = 0;             // fcntl F_GETFL
    virtual int set_flags(int fd, int flags) = 0;  // fcntl F_SETFL
    virtual int tcgetattr(int fd, termios* settings) = 0;
    virtual int tcsetattr(int fd, const termios* settings) = 0;  // TCSANOW
    virtual int ioctl(int fd, unsigned long request) = 0;        // no argument
    virtual int ioctl(int fd, unsigned long request, int* value) = 0;
};

// The real ones.
SerialCalls& system_serial_calls();

}  // namespace linepattern
