// The local time of day on Linux: the wall clock (CLOCK_REALTIME) in
// local time, and a monotonic sleep, behind the shared time-of-day
// service.
#pragma once

#include "platform/common/time_of_day.h"
