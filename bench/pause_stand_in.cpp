// SPDX-License-Identifier: MIT
// The floor for the pause's cost: the program's cycle done the plainest
// way. Four frames, one line change per register write that changes the
// lines, and after each frame one clock_nanosleep(TIMER_ABSTIME) on the
// wall clock to the tick at which the driver's own test ends the pause;
// one byte of standard input a cycle. On "sim" the writes go to memory;
// on a device, each is one TIOCMSET. Ends after CYCLES cycles and prints
// how long after its tick each next frame began.
//   pause-stand-in PORT CYCLES
#include <fcntl.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "driver/frame_table.h"
#include "driver/module_values.h"
#include "driver/pause.h"

namespace {

using namespace linepattern;

volatile int register_file;  // the simulated port

long long nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::uint32_t local_count(const timespec& now) {
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return ((static_cast<std::uint32_t>(local.tm_hour) * 60 + static_cast<std::uint32_t>(local.tm_min)) * 60 +
            static_cast<std::uint32_t>(second)) * 100 + static_cast<std::uint32_t>(now.tv_nsec / 10'000'000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pause-stand-in PORT CYCLES\n");
        return 64;
    }
    const bool sim = std::strcmp(argv[1], "sim") == 0;
    const long cycles = std::atol(argv[2]);
    const int fd = sim ? -1 : open(argv[1], O_RDWR | O_NOCTTY);
    if (!sim && (fd < 0 || ioctl(fd, TIOCSBRK) != 0)) {
        std::perror(argv[1]);
        return 69;
    }
    int last = -1;
    long long tick = 0, delay_sum = 0, worst = 0;
    long delays = 0;
    for (long cycle = 0; cycle < cycles; ++cycle) {
        for (const PatternFrame& frame : frame_table) {
            for (int position = 15; position >= 0; --position) {
                const int high = (frame.bits >> position) & 1 ? 3 : 1;
                for (const int value : {high, high - 1, high}) {
                    if (value == last) continue;
                    if (tick != 0) {
                        timespec now{};
                        clock_gettime(CLOCK_REALTIME, &now);
                        const long long delay = nanoseconds(now) - tick;
                        delay_sum += delay;
                        worst = delay > worst ? delay : worst;
                        ++delays;
                        tick = 0;
                    }
                    if (sim) {
                        register_file = value;
                    } else {
                        int bits = (value & 1 ? TIOCM_DTR : 0) | (value & 2 ? TIOCM_RTS : 0);
                        ioctl(fd, TIOCMSET, &bits);
                    }
                    last = value;
                }
            }
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            const std::uint32_t start = local_count(now);
            const std::uint32_t ahead = (pause_end_count(start, initial_pause_length) + hundredths_per_day - start) %
                                        hundredths_per_day;
            tick = nanoseconds(now) - now.tv_nsec % 10'000'000 + static_cast<long long>(ahead) * 10'000'000;
            const timespec until{static_cast<time_t>(tick / 1'000'000'000), static_cast<long>(tick % 1'000'000'000)};
            clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr);
        }
        char byte = 0;
        if (read(0, &byte, 1) != 1) break;
    }
    std::printf("%ld %.3f %.3f\n", delays, delays ? static_cast<double>(delay_sum) / static_cast<double>(delays) / 1e6 : 0.0,
                static_cast<double>(worst) / 1e6);
    return 0;
}
