#include "platform/posix/local_clock.h"

#include <time.h>

namespace linepattern {

ClockFields local_time_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // A leap second (tm_sec 60) reads as the last second of its minute.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return ClockFields{static_cast<std::uint8_t>(local.tm_hour),
                       static_cast<std::uint8_t>(local.tm_min),
                       static_cast<std::uint8_t>(second),
                       static_cast<std::uint8_t>(now.tv_nsec / 10'000'000)};
}

}  // namespace linepattern
