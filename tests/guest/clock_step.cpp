// SPDX-License-Identifier: MIT
// Sets the wall clock back an hour the moment a process goes to sleep in
// ppoll, for the guest's test of a step of the clock inside a pause.
//   clock-step PID
// Started while the program runs, it waits for a sleep that begins after
// it started, not one already under way: it watches /proc/PID/syscall
// and the count of the process's voluntary context switches, and steps
// the clock itself once the process sleeps in ppoll and has gone to
// sleep again since. On the guest's one processor the helper runs as
// soon as the program sleeps, so the step comes at the start of the
// sleep. Starting a process for the step instead (date -s) took longer
// than a pause in a busy guest.
// Prints the wall-clock time at which it stepped, read before the step,
// as seconds since the epoch with nine decimals; status 69 if the
// process went away first, 71 if the clock could not be set.
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long gone = -2;

// The number of the system call the process is blocked in, -1 if it is
// running or in user space, `gone` if it has ended.
long syscall_now(int fd) {
    char text[32] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return gone;
    if (std::strncmp(text, "running", 7) == 0) return -1;
    return std::strtol(text, nullptr, 10);
}

// How many times the process has gone to sleep, from its status file;
// `gone` if it has ended.
long sleeps_so_far(int fd) {
    char text[4096] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return gone;
    const char* field = std::strstr(text, "\nvoluntary_ctxt_switches:");
    return field == nullptr ? gone : std::strtol(field + std::strlen("\nvoluntary_ctxt_switches:"), nullptr, 10);
}

int open_of(const std::string& pid, const char* file) {
    const std::string path = "/proc/" + pid + "/" + file;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::perror(path.c_str());
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: clock-step PID\n");
        return 64;
    }
    const int syscall_file = open_of(argv[1], "syscall");
    const int status_file = open_of(argv[1], "status");
    if (syscall_file < 0 || status_file < 0) return 69;
    const long sleeps_before = sleeps_so_far(status_file);
    for (;;) {
        const long call = sleeps_before == gone ? gone : syscall_now(syscall_file);
        const long sleeps = call == SYS_ppoll ? sleeps_so_far(status_file) : 0;
        if (call == gone || sleeps == gone) {
            std::fprintf(stderr, "clock-step: process %s ended before it slept\n", argv[1]);
            return 69;
        }
        if (call == SYS_ppoll && sleeps > sleeps_before) break;
    }
    timespec before{};
    clock_gettime(CLOCK_REALTIME, &before);
    timespec back = before;
    back.tv_sec -= 3600;
    if (clock_settime(CLOCK_REALTIME, &back) != 0) {
        std::perror("clock-step: clock_settime");
        return 71;
    }
    std::printf("%lld.%09ld\n", static_cast<long long>(before.tv_sec), static_cast<long>(before.tv_nsec));
    return 0;
}
