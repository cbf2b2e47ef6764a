// SPDX-License-Identifier: MIT
#include "ports/tty/tty_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstring>

#include "ports/tty/device_name.h"
#include "ports/tty/permission_reason.h"
#include "ports/tty/stale_lock.h"
#include "ports/tty/system_console.h"
#include "util/posix/small_file.h"
#include "util/printable.h"
#include "ports/uart_lines.h"

namespace linepattern {

namespace {

// Linux's modem bits for OUT1, OUT2 and loopback (asm-generic/termios.h),
// which glibc's headers leave out and which cannot be included beside them.
constexpr int tiocm_out1 = 0x2000;
constexpr int tiocm_out2 = 0x4000;
constexpr int tiocm_loop = 0x8000;

int modem_bits_of(std::uint8_t mcr) {
    int bits = 0;
    if (mcr & mcr_dtr) bits |= TIOCM_DTR;
    if (mcr & mcr_rts) bits |= TIOCM_RTS;
    if (mcr & mcr_out1) bits |= tiocm_out1;
    if (mcr & mcr_out2) bits |= tiocm_out2;
    if (mcr & mcr_loop) bits |= tiocm_loop;
    return bits;
}

// The settings the program needs, on top of what it found: raw, the
// line's 5N1 format, no modem hang-up or flow control of the driver's own.
termios program_settings(termios settings) {
    cfmakeraw(&settings);
    // cfmakeraw leaves the input flow control: with IXOFF the 8250 sends
    // an XOFF on TxD right after the break goes on.
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | HUPCL | CRTSCTS);
    // PARODD without PARENB: the 8250 driver would set even-parity select
    // otherwise, and the LCR would not be exactly 0 and 64.
    settings.c_cflag |= CS5 | PARODD | CLOCAL | CREAD;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return settings;
}

// Whether the device is one of the 8250 driver's placeholders, a port
// number with no UART behind it: sysfs gives its type as 0 (unknown).
bool no_uart_at(const char* path) {
    const std::string real = resolved_path(path);
    return !real.empty() && first_line("/sys/class/tty/" + last_part(real) + "/type") == "0";
}

PortOpening no_uart(const char* path) {
    return refused(EX_UNAVAILABLE, "%s: no UART at this port; linepattern --list-ports shows those there are",
                   printable(path).c_str());
}

// One text for the two ways of finding the port in use: another
// program's exclusive open (EBUSY) and its lock.
PortOpening in_use(const std::string& shown) {
    return refused(EX_TEMPFAIL, "%s: in use by another program", shown.c_str());
}

// A lock that another process holds, cu's or minicom's among them.
PortOpening locked(const std::string& shown, const DeviceLock& lock) {
    const std::string file = printable(lock.held_file.c_str());
    if (lock.holder > 0) {
        return refused(EX_TEMPFAIL, "%s: in use by another program (process %ld, by its lock %s)", shown.c_str(),
                       static_cast<long>(lock.holder), file.c_str());
    }
    return refused(EX_TEMPFAIL, "%s: in use by another program (by the lock %s, which names no process)",
                   shown.c_str(), file.c_str());
}

// A stale lock of another user's (root's, in the sticky /run/lock): the
// port is free, but only someone with the rights can say so.
PortOpening stale_kept(const std::string& shown, const DeviceLock& lock) {
    return refused(EX_NOPERM,
                   "%s: the lock %s names process %ld, which has ended, and this user may not remove it (%s); "
                   "remove it with: sudo linepattern --remove-stale-lock %s",
                   shown.c_str(), printable(lock.held_file.c_str()).c_str(), static_cast<long>(lock.holder),
                   std::strerror(lock.error), shown.c_str());
}

// No lock can be kept: the run goes on, guarded by the exclusive open and
// flock, and the user learns that other programs cannot see it.
std::string no_lock_kept(const std::string& shown, const std::string& file, int error) {
    const std::string folder = printable(file.substr(0, file.rfind('/')).c_str());
    return shown + ": no lock kept (" + folder + ": " + std::strerror(error) +
           "); programs such as cu will not see the port in use";
}

PortOpening console_refused(const std::string& shown) {
    return refused(EX_UNAVAILABLE,
                   "%s: is the system console; name another port (linepattern --list-ports shows them)",
                   shown.c_str());
}

// Where the system does not tell its console (/proc/consoles and sysfs
// both hidden), any port may be it: a server's first UART as much as
// /dev/tty of a session on it. None is opened, which would raise the
// console's lines.
PortOpening maybe_console(const std::string& shown) {
    return refused(EX_UNAVAILABLE,
                   "%s: cannot tell whether it is the system console (neither /proc/consoles nor "
                   "/sys/class/tty/console/active can be read); let the program read one of them "
                   "(for a systemd service: ProcSubset=all, /sys not inaccessible)",
                   shown.c_str());
}

PortOpening open_failure(const char* path, int error) {
    const std::string shown = printable(path);
    switch (error) {
        case ENOENT:
            // A bare name was looked for under /dev too (device_name.h).
            if (const std::string device = under_dev(path); !device.empty()) {
                return refused(EX_UNAVAILABLE,
                               "%s: no such device (%s), nor is there %s; linepattern --list-ports shows those "
                               "there are",
                               shown.c_str(), std::strerror(error), printable(device.c_str()).c_str());
            }
            [[fallthrough]];
        case ENODEV:
        case ENXIO:
            return refused(EX_UNAVAILABLE, "%s: no such device (%s); linepattern --list-ports shows those there are",
                           shown.c_str(), std::strerror(error));
        case EACCES:
        case EPERM:
            return refused(EX_NOPERM, "%s: permission denied; %s", shown.c_str(),
                           permission_reason(path, system_permission_facts()).c_str());
        case EBUSY:
            return in_use(shown);
        default:
            return refused(EX_UNAVAILABLE, "%s: cannot open: %s", shown.c_str(), std::strerror(error));
    }
}

}  // namespace

TtyPort::~TtyPort() {
    calls_.close(fd_);
    release_device_lock(lock_);
}

// The port shareable again for whoever opens it next: TIOCEXCL would
// otherwise outlive the run wherever another program holds the port too.
// (A device that has gone has nothing left to share.)
PortResult TtyPort::finish() {
    if (!finished_) {
        finished_ = true;
        calls_.ioctl(fd_, TIOCNXCL);
        release_device_lock(lock_);
    }
    return {};
}

// A device that has gone (a USB adapter unplugged) reports POLLHUP or
// POLLERR at once, whatever was asked for.
PortResult TtyPort::gone() const {
    pollfd device{fd_, 0, 0};
    return ::poll(&device, 1, 0) > 0 ? write_failure(ENODEV) : PortResult{};
}

// A device that has gone away is told apart from one that fails: the
// one can be plugged back, the other needs looking at.
PortResult TtyPort::write_failure(int error) const {
    if (error == ENODEV || error == EIO || error == ENXIO) {
        return port_removal(EX_IOERR, "%s: the port went away (unplugged?): %s", printable(name()).c_str(),
                            std::strerror(error));
    }
    return run_failure(std::strerror(error));
}

PortResult TtyPort::write_port(std::uint16_t port, std::uint8_t value, const LineLevels&) {
    if (port == lcr_port) {
        // Only the break bit reaches the line: the word format was set at
        // the opening.
        const int wanted = value & lcr_break;
        if (wanted == lcr_) return {};
        if (calls_.ioctl(fd_, wanted ? TIOCSBRK : TIOCCBRK) == 0) {
            lcr_ = wanted;
            return {};
        }
        const int error = errno;
        // A refused break is a port this program cannot use, found at its
        // first write: the port is unavailable, not failing.
        if (wanted && (error == EOPNOTSUPP || error == ENOTTY || error == EINVAL)) {
            return port_failure(EX_UNAVAILABLE, "%s: this adapter cannot hold TxD in break",
                                printable(name()).c_str());
        }
        return write_failure(error);
    }
    if (port == mcr_port) {
        if (value == mcr_) return {};
        int bits = modem_bits_of(value);
        if (calls_.ioctl(fd_, TIOCMSET, &bits) != 0) return write_failure(errno);
        mcr_ = value;
    }
    return {};
}

PortResult TtyPort::read_inputs(std::uint8_t& inputs) {
    inputs = 0;
    int bits = 0;
    if (calls_.ioctl(fd_, TIOCMGET, &bits) != 0) return write_failure(errno);
    if (bits & TIOCM_DSR) inputs |= input_dsr;
    if (bits & TIOCM_CTS) inputs |= input_cts;
    if (bits & TIOCM_CAR) inputs |= input_dcd;
    if (bits & TIOCM_RNG) inputs |= input_ri;
    return {};
}

PortOpening open_tty_port(const char* path, SerialCalls& calls) {
    // The system console is refused by its device, whatever its name
    // (/dev/console, /dev/ttyS0, a link), before the opening itself,
    // which would raise its lines; and once more by the device that was
    // opened (/dev/tty, a copy of /dev/console, a bind mount).
    const ConsoleDevices consoles = calls.console_devices();
    struct stat named {};
    const bool character_device = calls.stat(path, &named) == 0 && S_ISCHR(named.st_mode);
    const std::string shown = printable(path);
    if (character_device && is_console(named.st_rdev, consoles.devices)) return console_refused(shown);
    if (character_device && !consoles.known) return maybe_console(shown);
    // The lock before the opening, which would raise the lines of a port
    // in use.
    DeviceLock lock;
    std::string notice;
    if (const std::string file = character_device ? port_lock_file(path, named.st_rdev, calls) : std::string();
        !file.empty()) {
        switch (take_device_lock(file, lock)) {
            case LockOutcome::taken: break;
            case LockOutcome::not_kept: notice = no_lock_kept(shown, file, lock.error); break;
            case LockOutcome::in_use: return locked(shown, lock);
            case LockOutcome::stale_kept: return stale_kept(shown, lock);
            case LockOutcome::folder_busy:
                return refused(EX_TEMPFAIL, "%s: another program is taking over a lock in %s; try again",
                               shown.c_str(), printable(file.substr(0, file.rfind('/')).c_str()).c_str());
        }
    }
    const int fd = calls.open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        release_device_lock(lock);
        if (error == EIO && no_uart_at(path)) return no_uart(path);
        return open_failure(path, error);
    }
    bool exclusive = false, set_up = false;
    termios found{};
    // Whatever was changed goes back: the port as found, for the next user.
    auto give_up = [&](PortOpening opening) {
        if (set_up) calls.tcsetattr(fd, &found);
        if (exclusive) calls.ioctl(fd, TIOCNXCL);
        calls.close(fd);
        release_device_lock(lock);
        return opening;
    };

    // Nothing is changed until the device has shown that it is a serial
    // port with modem-control lines: a terminal given by mistake (a pty,
    // the console) is left as it was.
    struct stat status {};
    if (calls.fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode) || calls.tcgetattr(fd, &found) != 0) {
        if (errno == EIO && no_uart_at(path)) return give_up(no_uart(path));
        return give_up(refused(EX_UNAVAILABLE, "%s: not a serial device", shown.c_str()));
    }
    dev_t real = status.st_rdev;
    if (calls.real_device(fd, &real) != 0) real = status.st_rdev;
    if (is_console(status.st_rdev, consoles.devices) || is_console(real, consoles.devices)) {
        return give_up(console_refused(shown));
    }
    int lines = 0;
    if (calls.ioctl(fd, TIOCMGET, &lines) != 0) {
        return give_up(refused(EX_UNAVAILABLE, "%s: not a serial port with modem-control lines", shown.c_str()));
    }
    if (calls.flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return give_up(in_use(shown));
        return give_up(refused(EX_UNAVAILABLE, "%s: cannot lock: %s", shown.c_str(), std::strerror(errno)));
    }
    if (calls.ioctl(fd, TIOCEXCL) != 0) {
        return give_up(refused(EX_IOERR, "%s: cannot take for exclusive use: %s", shown.c_str(),
                               std::strerror(errno)));
    }
    exclusive = true;
    const int flags = calls.get_flags(fd);
    if (flags < 0 || calls.set_flags(fd, flags & ~O_NONBLOCK) != 0) {
        return give_up(refused(EX_IOERR, "%s: cannot set up: %s", shown.c_str(), std::strerror(errno)));
    }
    termios settings = program_settings(found);
    set_up = true;
    if (calls.tcsetattr(fd, &settings) != 0) {
        // The word format only mirrors the PC's register: nothing is sent
        // while TxD is held in break. A driver that refuses 5 data bits
        // keeps the size it has.
        settings.c_cflag = (settings.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | (found.c_cflag & CSIZE);
        if (calls.tcsetattr(fd, &settings) != 0) {
            return give_up(refused(EX_IOERR, "%s: cannot set the line format: %s", shown.c_str(),
                                   std::strerror(errno)));
        }
    }
    PortOpening opening;
    // The 8250's driver clears the break when the port's last holder
    // closes it; a USB adapter's driver leaves it as the chip has it
    // (ftdi_sio keeps it set), so only the 8250's close is said to
    // release it.
    const bool releases = calls.driver_name(status.st_rdev) == "serial8250";
    opening.port = std::make_unique<TtyPort>(calls, fd, std::move(lock), releases);
    opening.port->set_name(path);
    opening.port->set_kind(calls.port_kind(status.st_rdev));
    opening.notice = notice;
    return opening;
}

}  // namespace linepattern
