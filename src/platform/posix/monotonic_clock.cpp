/*
 * Reads CLOCK_MONOTONIC and folds its two parts into one 64-bit count: 2 s and 5 ns give
 * 2000000005.
 */
#include "platform/posix/monotonic_clock.h"

#include <time.h>

namespace linepattern {

std::uint64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace linepattern
