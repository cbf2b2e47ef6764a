#pragma once

#include <cstdint>

namespace linepattern {

// Nanoseconds on the system's monotonic clock.
std::uint64_t monotonic_ns();

}  // namespace linepattern
