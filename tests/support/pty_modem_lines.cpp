// SPDX-License-Identifier: MIT
// A pseudo-terminal with modem lines, for running a port on a pty: the
// Linux program's tty port, or the Windows build's COM port under Wine.
// Preloaded (LD_PRELOAD) into the program (or Wine's processes), it
// answers TIOCMGET, TIOCMSET, TIOCMBIS and TIOCMBIC for pty descriptors,
// which the kernel refuses (ENOTTY), from lines of its own. With
// LINEPATTERN_MODEM_LOOPBACK=1 a loopback plug is on the pty: DSR and
// DCD follow DTR, CTS follows RTS, as TIOCMGET reports them. It logs
// each of them and each break call, one line per call, to the file named
// by LINEPATTERN_MODEM_LOG:
//   MSET dtr rts     the lines after a TIOCMSET/TIOCMBIS/TIOCMBIC (0 or 1)
//   MGET dtr rts     what a TIOCMGET answered
//   SBRK / CBRK      TIOCSBRK / TIOCCBRK (passed on to the pty)
//   GONE             a line's call on a pty hung up (its master closed)
// A pty whose master has closed is a device gone away: its lines' calls
// fail with EIO, as the kernel fails those of a USB adapter unplugged.
// With LINEPATTERN_MODEM_LOG_TIMES=1 each line ends in one more field,
// the time of the call in nanoseconds of CLOCK_MONOTONIC, for a reader
// of the timing; without it the lines are as above.
// Other descriptors and requests go to the C library untouched.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int lines = 0;  // the pty's modem lines, TIOCM_* bits

using IoctlFunction = int (*)(int, unsigned long, ...);

IoctlFunction real_ioctl() {
    static IoctlFunction real = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
    return real;
}

// Unix 98 pty slaves: majors 136 to 143.
bool is_pty(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
    const unsigned major_number = major(status.st_rdev);
    return major_number >= 136 && major_number <= 143;
}

void log_line(const char* what, int bits) {
    const char* path = std::getenv("LINEPATTERN_MODEM_LOG");
    if (path == nullptr) return;
    char line[96];
    int length;
    if (bits < 0) {
        length = std::snprintf(line, sizeof line, "%s", what);
    } else {
        length = std::snprintf(line, sizeof line, "%s %d %d", what, (bits & TIOCM_DTR) ? 1 : 0,
                               (bits & TIOCM_RTS) ? 1 : 0);
    }
    const char* times = std::getenv("LINEPATTERN_MODEM_LOG_TIMES");
    if (times != nullptr && std::strcmp(times, "1") == 0) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), " %lld",
                                static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
    }
    length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), "\n");
    // One write per line with O_APPEND: whole lines from any thread.
    const int log = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) return;
    const ssize_t written = write(log, line, static_cast<std::size_t>(length));
    (void)written;
    close(log);
}

// The inputs a loopback plug, if there is one, wires to the outputs.
int with_plug(int outputs) {
    const char* plug = std::getenv("LINEPATTERN_MODEM_LOOPBACK");
    if (plug == nullptr || std::strcmp(plug, "1") != 0) return outputs;
    int inputs = outputs & ~(TIOCM_DSR | TIOCM_CD | TIOCM_CTS | TIOCM_RI);
    if (outputs & TIOCM_DTR) inputs |= TIOCM_DSR | TIOCM_CD;
    if (outputs & TIOCM_RTS) inputs |= TIOCM_CTS;
    return inputs;
}

// Hung up: the master closed, as poll reports at once.
bool hung_up(int fd) {
    pollfd device{fd, 0, 0};
    return poll(&device, 1, 0) > 0 && (device.revents & POLLHUP) != 0;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (is_pty(fd)) {
        int* bits = static_cast<int*>(argument);
        const bool line_call = request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
        if (line_call && hung_up(fd)) {
            log_line("GONE", -1);
            errno = EIO;
            return -1;
        }
        switch (request) {
            case TIOCMGET: *bits = with_plug(lines); log_line("MGET", lines); return 0;
            case TIOCMSET: lines = *bits; log_line("MSET", lines); return 0;
            case TIOCMBIS: lines |= *bits; log_line("MSET", lines); return 0;
            case TIOCMBIC: lines &= ~*bits; log_line("MSET", lines); return 0;
            case TIOCSBRK: log_line("SBRK", -1); break;
            case TIOCCBRK: log_line("CBRK", -1); break;
            default: break;
        }
    }
    return real_ioctl()(fd, request, argument);
}
