// SPDX-License-Identifier: MIT
// A serial device through the kernel's tty driver: /dev/ttyS0, a USB
// adapter, anything termios drives.
//
// Each register write that changes the register is one system call and
// nothing else: the LCR's break bit is TIOCSBRK or TIOCCBRK, the MCR is
// one TIOCMSET of DTR, RTS, OUT1, OUT2 and loopback. A write that would
// leave the register as it is makes none (the first always goes out,
// since the port is never read). The port is opened for this program alone
// (its UUCP lock, taken before it is opened, TIOCEXCL and an exclusive
// flock), raw, CLOCAL, without hang-up on close
// so that DTR and RTS stay as last written, and with the word format the
// LCR value 64 stands for: 5 data bits, 1 stop bit, no parity. The baud
// rate stays as found; nothing is restored at the end.
#pragma once

#include <memory>
#include <utility>

#include "ports/port_backend.h"
#include "ports/tty/device_lock.h"
#include "ports/tty/serial_calls.h"

namespace linepattern {

class TtyPort final : public PortBackend {
public:
    TtyPort(SerialCalls& calls, int fd, DeviceLock lock = {}, bool close_releases_break = false)
        : calls_(calls), fd_(fd), lock_(std::move(lock)), close_releases_break_(close_releases_break) {}
    ~TtyPort() override;
    TtyPort(const TtyPort&) = delete;
    TtyPort& operator=(const TtyPort&) = delete;

    PortResult write_port(std::uint16_t port, std::uint8_t value, const LineLevels& lines) override;
    // DSR, CTS, DCD and RI, from one TIOCMGET.
    bool reads_inputs() const override { return true; }
    PortResult read_inputs(std::uint8_t& inputs) override;
    int watch_descriptor() const override { return fd_; }
    PortResult gone() const override;
    bool can_go_away() const override { return true; }  // a USB adapter; its descriptor tells
    PortResult finish() override;
    bool close_releases_break() const override { return close_releases_break_; }

private:
    PortResult write_failure(int error) const;

    SerialCalls& calls_;
    int fd_;
    DeviceLock lock_;  // given up at the end
    bool close_releases_break_;
    // What each register was last set to, -1 before the first write: a
    // write that would not change it makes no call (over USB a call is a
    // control transfer, about a millisecond).
    int lcr_ = -1;
    int mcr_ = -1;
    bool finished_ = false;
};

// Opens and sets up a serial device; on failure the opening holds the
// sysexits status and a one-line reason that names the device.
PortOpening open_tty_port(const char* path, SerialCalls& calls = system_serial_calls());

}  // namespace linepattern
