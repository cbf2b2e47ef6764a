// SPDX-License-Identifier: MIT
// Port I/O as the io port uses it, behind a seam for tests: on the host
// the real thing would write the machine's own UART.
#pragma once

#include <cstdint>

namespace linepattern {

class IoCalls {
public:
    virtual ~IoCalls() = default;
    // ioperm(from, count, 1): -1 with errno set on failure.
    virtual int allow(unsigned long from, unsigned long count) = 0;
    virtual void out_byte(std::uint16_t port, std::uint8_t value) = 0;
    virtual std::uint8_t in_byte(std::uint16_t port) = 0;
};

// The real ones; null where this machine has no port I/O (not x86).
IoCalls* system_io_calls();

}  // namespace linepattern
