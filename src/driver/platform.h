// The operations the driver needs from the machine it runs on.
//
// The driver is written against this concept rather than a base class so
// that each platform's operations are bound at compile time: on the PC a
// port write is one OUT instruction, and the bit clock runs as fast as the
// writes follow one another, so an indirect call per write would slow the
// clock itself. Tests bind a fake that scripts the clock and records
// every call.
#pragma once

#include <concepts>
#include <cstdint>

namespace linepattern {

// One answer of the time-of-day service.
struct ClockFields {
    std::uint8_t hour;        // 0..23
    std::uint8_t minute;      // 0..59
    std::uint8_t second;      // 0..59
    std::uint8_t hundredths;  // 0..99
};

template <class P>
concept Platform = requires(P& platform, std::uint16_t port, std::uint8_t value, int status) {
    // Byte output to an I/O port number: no result, no read-back, no wait.
    { platform.write_port(port, value) } -> std::same_as<void>;
    // The current local time of day.
    { platform.read_clock() } -> std::same_as<ClockFields>;
    // The orderly end of the process with an exit status; it does not return.
    { platform.end_program(status) } -> std::same_as<void>;
};

}  // namespace linepattern
