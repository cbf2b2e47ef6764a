#pragma once

#include "driver/platform.h"

namespace linepattern {

// The current local time of day, to the hundredth of a second.
ClockFields local_time_of_day();

}  // namespace linepattern
