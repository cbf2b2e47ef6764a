#include "driver/pause.h"

namespace linepattern {

float reading_of(ClockFields fields) {
    const std::uint32_t count =
        ((60u * fields.hour + fields.minute) * 60u + fields.second) * 100u + fields.hundredths;
    // Rounding the double quotient to single gives the float nearest to
    // count / 100 for every count of a day: no count falls near enough to
    // a halfway point for the double rounding to matter.
    return static_cast<float>(static_cast<double>(count) / 100.0);
}

bool pause_has_ended(float start, float now, float requested) {
    double elapsed = static_cast<double>(now) - static_cast<double>(start);
    if (elapsed < 0.0) elapsed += seconds_per_day;
    return !(elapsed < static_cast<double>(requested));
}

}  // namespace linepattern
