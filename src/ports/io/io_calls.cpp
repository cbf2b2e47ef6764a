// SPDX-License-Identifier: MIT
#include "ports/io/io_calls.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace linepattern {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// The port calls of <sys/io.h> behind the interface; outb() takes the value first and the port
// second, the reverse of out_byte(), so the arguments are swapped on the way.
class SystemIoCalls final : public IoCalls {
public:
    int allow(unsigned long from, unsigned long count) override { return ioperm(from, count, 1); }
    void out_byte(std::uint16_t port, std::uint8_t value) override { outb(value, port); }
    std::uint8_t in_byte(std::uint16_t port) override { return inb(port); }
};

}  // namespace

IoCalls* system_io_calls() {
    // One stateless instance for the whole program; callers borrow the pointer and must not delete
    // it.
    static SystemIoCalls calls;
    return &calls;
}

#else

IoCalls* system_io_calls() { return nullptr; }

#endif

}  // namespace linepattern
