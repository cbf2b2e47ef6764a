#include "ports/tty/tty_port.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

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
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | HUPCL | CRTSCTS);
    // PARODD without PARENB: the 8250 driver would set even-parity select
    // otherwise, and the LCR would not be exactly 0 and 64.
    settings.c_cflag |= CS5 | PARODD | CLOCAL | CREAD;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return settings;
}

// Which group may open the device, for the permission message.
void group_of(const char* path, char* name, std::size_t size) {
    std::snprintf(name, size, "dialout");
    struct stat status {};
    if (stat(path, &status) != 0) return;
    group entry{};
    group* found = nullptr;
    char buffer[1024];
    if (getgrgid_r(status.st_gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        std::snprintf(name, size, "%s", found->gr_name);
    }
}

PortOpening open_failure(const char* path, int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return refused(EX_UNAVAILABLE, "%s: no such device (%s)", path, std::strerror(error));
        case EACCES:
        case EPERM: {
            char name[64];
            group_of(path, name, sizeof name);
            return refused(EX_NOPERM, "%s: permission denied; the user needs the port's group, %s",
                           path, name);
        }
        case EBUSY:
            return refused(EX_TEMPFAIL, "%s: in use by another program (%s)", path,
                           std::strerror(error));
        default:
            return refused(EX_UNAVAILABLE, "%s: cannot open: %s", path, std::strerror(error));
    }
}

}  // namespace

TtyPort::~TtyPort() { calls_.close(fd_); }

int TtyPort::write_port(std::uint16_t port, std::uint8_t value) {
    int result = 0;
    if (port == lcr_port) {
        result = calls_.ioctl(fd_, (value & lcr_break) ? TIOCSBRK : TIOCCBRK);
    } else if (port == mcr_port) {
        int bits = modem_bits_of(value);
        result = calls_.ioctl(fd_, TIOCMSET, &bits);
    }
    return result == 0 ? 0 : errno;
}

PortOpening open_tty_port(const char* path, SerialCalls& calls) {
    const int fd = calls.open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return open_failure(path, errno);
    auto give_up = [&](PortOpening opening) {
        calls.close(fd);
        return opening;
    };

    struct stat status {};
    termios found{};
    if (calls.fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode) ||
        calls.tcgetattr(fd, &found) != 0) {
        return give_up(refused(EX_UNAVAILABLE, "%s: not a serial device", path));
    }
    if (calls.flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return give_up(refused(EX_TEMPFAIL, "%s: in use by another program", path));
        }
        return give_up(refused(EX_UNAVAILABLE, "%s: cannot lock: %s", path, std::strerror(errno)));
    }
    if (calls.ioctl(fd, TIOCEXCL) != 0) {
        return give_up(refused(EX_IOERR, "%s: cannot take for exclusive use: %s", path,
                               std::strerror(errno)));
    }
    const int flags = calls.get_flags(fd);
    if (flags < 0 || calls.set_flags(fd, flags & ~O_NONBLOCK) != 0) {
        return give_up(refused(EX_IOERR, "%s: cannot set up: %s", path, std::strerror(errno)));
    }
    const termios settings = program_settings(found);
    if (calls.tcsetattr(fd, &settings) != 0) {
        return give_up(refused(EX_IOERR, "%s: cannot set the line format: %s", path,
                               std::strerror(errno)));
    }
    PortOpening opening;
    opening.port = std::make_unique<TtyPort>(calls, fd);
    return opening;
}

}  // namespace linepattern
