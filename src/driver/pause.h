// SPDX-License-Identifier: MIT
// The pause after each frame: a busy wait on the time-of-day clock.
#pragma once

#include <cstdint>

#include "driver/platform.h"

namespace linepattern {

inline constexpr double seconds_per_day = 86400.0;
inline constexpr std::uint32_t hundredths_per_day = 8'640'000;

// A reading as a count of hundredths since midnight.
std::uint32_t hundredths_of(ClockFields fields);

// Seconds since midnight as a single-precision real: the float nearest to
// (hundredths since midnight) / 100.
float reading_of(ClockFields fields);
float reading_of_count(std::uint32_t hundredths);

// Whether a pause that began at `start` is over at the reading `now`.
//
// The elapsed time is formed in double, where the difference of two
// readings is exact, and compared with an ordered less-than, so equality
// ends the pause. A reading below the start reading means the clock went
// back: past midnight, or set back (a daylight-saving change, by hand).
// A day is then added to the elapsed time. A pause across midnight thus
// lasts its length as usual, and one that meets any other step back ends
// at that reading, since the step shows as nearly a day gone by.
bool pause_has_ended(float start, float now, float requested);

// The first reading, as a count of hundredths, at which pause_has_ended
// says that a pause of `requested` seconds from the reading `start` is
// over, the clock running on from `start` (round midnight). A clock that
// only reads the time of day can sleep until then instead of being asked
// again and again; whatever the clock then reads, the test above still
// decides.
std::uint32_t pause_end_count(std::uint32_t start, float requested);

// Seconds since midnight: exactly one request to the time-of-day service.
template <TimeOfDayClock P>
float time_of_day(P& platform) {
    return reading_of(platform.read_clock());
}

// Holds the program until `length` seconds have passed on the time-of-day
// clock. `length` is read afresh on every pass; the platform is told the
// pause begins, and its length then, before the start reading.
template <PauseClock P>
void pause_for(P& platform, const float& length) {
    platform.begin_pause(length);
    const float start = time_of_day(platform);
    for (;;) {
        const float requested = length;
        if (pause_has_ended(start, time_of_day(platform), requested)) return;
    }
}

}  // namespace linepattern
