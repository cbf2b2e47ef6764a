// SPDX-License-Identifier: MIT
// A stand-in for a typical bit-bang tool, for the USB guest's figures: it
// sends the same cycle over the same lines the way such tools do, reading
// the modem lines (TIOCMGET) and setting them (TIOCMSET) for every write,
// whether or not it changes anything. Prints its register writes per
// second.
//   bitbang_stand_in PORT
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    const int fd = open(argv[1], O_RDWR | O_NOCTTY);
    if (fd < 0) return 69;
    ioctl(fd, TIOCSBRK);
    const std::uint16_t frames[] = {0xFCFF, 0xFF7B, 0xFFB7, 0xFFCF};
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    int writes = 0;
    for (const std::uint16_t frame : frames) {
        for (int bit = 15; bit >= 0; --bit) {
            const int high = (frame >> bit) & 1 ? 3 : 1;
            for (const int value : {high, high - 1, high}) {
                int lines = 0;
                ioctl(fd, TIOCMGET, &lines);
                lines = (lines & ~(TIOCM_DTR | TIOCM_RTS)) | (value & 1 ? TIOCM_DTR : 0) | (value & 2 ? TIOCM_RTS : 0);
                ioctl(fd, TIOCMSET, &lines);
                ++writes;
            }
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    ioctl(fd, TIOCCBRK);
    const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    std::printf("%.0f\n", writes / seconds);
    close(fd);
    return 0;
}
