// SPDX-License-Identifier: MIT
#include "driver/pause.h"

namespace linepattern {

std::uint32_t hundredths_of(ClockFields fields) {
    return ((60u * fields.hour + fields.minute) * 60u + fields.second) * 100u + fields.hundredths;
}

float reading_of_count(std::uint32_t hundredths) {
    // Rounding the double quotient to single gives the float nearest to
    // count / 100 for every count of a day: no count falls near enough to
    // a halfway point for the double rounding to matter.
    return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

float reading_of(ClockFields fields) { return reading_of_count(hundredths_of(fields)); }

bool pause_has_ended(float start, float now, float requested) {
    double elapsed = static_cast<double>(now) - static_cast<double>(start);
    if (elapsed < 0.0) elapsed += seconds_per_day;
    return !(elapsed < static_cast<double>(requested));
}

// Counted up from the start: a tenth of a second is ten steps, and the
// search needs no arithmetic beyond the test's own (none that the DOS
// build's software reals would lack).
std::uint32_t pause_end_count(std::uint32_t start, float requested) {
    const float from = reading_of_count(start);
    for (std::uint32_t ahead = 0; ahead < hundredths_per_day; ++ahead) {
        const std::uint32_t count = (start + ahead) % hundredths_per_day;
        if (pause_has_ended(from, reading_of_count(count), requested)) return count;
    }
    return start;  // a pause of a day or more: only a step of the clock ends it
}

}  // namespace linepattern
