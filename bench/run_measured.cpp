// SPDX-License-Identifier: MIT
// Runs a command and prints what the kernel counted of it, to the
// microsecond: voluntary context switches (its wakeups), user and system
// CPU time, and wall time.
//   run-measured OUTPUT COMMAND [ARGUMENT...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

long long microseconds(const timeval& t) { return static_cast<long long>(t.tv_sec) * 1'000'000 + t.tv_usec; }

long long now_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: run-measured OUTPUT COMMAND [ARGUMENT...]\n");
        return 64;
    }
    const long long begun = now_us();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return 71;
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) return 73;
    std::fprintf(out, "%ld %lld %lld %lld\n", usage.ru_nvcsw, microseconds(usage.ru_utime),
                 microseconds(usage.ru_stime), now_us() - begun);
    std::fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
