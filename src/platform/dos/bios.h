// SPDX-License-Identifier: MIT
// The DOS and BIOS services the DOS build uses, one small function each.
// The code runs in real mode with CS = DS = ES = SS (a .COM program).
#pragma once

#include <cstdint>

namespace dos {

struct Version {
    std::uint8_t major, minor;
};

inline Version version() {
    std::uint16_t ax = 0x3000;
    asm volatile("int $0x21" : "+a"(ax) : : "bx", "cx", "cc", "memory");
    return Version{static_cast<std::uint8_t>(ax & 0xFF), static_cast<std::uint8_t>(ax >> 8)};
}

inline void out_byte(std::uint16_t port, std::uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

struct Time {
    std::uint8_t hour, minute, second, hundredths;
};

// INT 21h function 2Ch.
inline Time time_of_day() {
    std::uint16_t ax = 0x2C00, cx, dx;
    asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=d"(dx) : : "cc", "memory");
    return Time{static_cast<std::uint8_t>(cx >> 8), static_cast<std::uint8_t>(cx & 0xFF),
                static_cast<std::uint8_t>(dx >> 8), static_cast<std::uint8_t>(dx & 0xFF)};
}

// INT 16h function 01h (11h on an enhanced keyboard): a keystroke waits.
inline bool keystroke_waiting(bool enhanced) {
    std::uint16_t ax = enhanced ? 0x1100 : 0x0100;
    std::uint8_t none;
    asm volatile("int $0x16\n\tsetz %1" : "+a"(ax), "=qm"(none) : : "cc", "memory");
    return none == 0;
}

// INT 16h function 00h (10h): character code in the low byte, scan code high.
inline std::uint16_t take_keystroke(bool enhanced) {
    std::uint16_t ax = enhanced ? 0x1000 : 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "cc", "memory");
    return ax;
}

inline std::uint16_t offset_of(const void* pointer) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// INT 21h function 3Fh (read) or 40h (write) on `handle`: bytes moved,
// or -1 on failure.
inline int handle_transfer(std::uint16_t function, std::uint16_t handle, const void* buffer,
                           std::uint16_t count) {
    std::uint16_t ax = static_cast<std::uint16_t>(function << 8), failed;
    asm volatile("int $0x21\n\tsbb %1, %1"
                 : "+a"(ax), "=r"(failed)
                 : "b"(handle), "c"(count), "d"(offset_of(buffer))
                 : "cc", "memory");
    return failed ? -1 : ax;
}

inline int read_handle(std::uint16_t handle, void* buffer, std::uint16_t count) {
    return handle_transfer(0x3F, handle, buffer, count);
}

inline int write_handle(std::uint16_t handle, const void* buffer, std::uint16_t count) {
    return handle_transfer(0x40, handle, buffer, count);
}

// INT 21h function 4400h: the device-information word, or false on failure.
inline bool device_info(std::uint16_t handle, std::uint16_t& info) {
    std::uint16_t ax = 0x4400, failed;
    std::uint16_t dx = 0;
    asm volatile("int $0x21\n\tsbb %1, %1"
                 : "+a"(ax), "=r"(failed), "+d"(dx)
                 : "b"(handle)
                 : "cc", "memory");
    info = dx;
    return !failed;
}

// INT 21h function 33h: extended break checking, read (00h) and set (01h).
inline std::uint8_t break_checking() {
    std::uint16_t ax = 0x3300, dx = 0;
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "cc", "memory");
    return static_cast<std::uint8_t>(dx & 0xFF);
}

inline void set_break_checking(std::uint8_t on) {
    std::uint16_t ax = 0x3301, dx = on;
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "cc", "memory");
}

// INT 21h function 4Ch: the end, with an exit status.
[[noreturn]] inline void terminate(std::uint8_t status) {
    asm volatile("int $0x21" : : "a"(static_cast<std::uint16_t>(0x4C00 | status)) : "memory");
    __builtin_unreachable();
}

// INT 20h: the end under DOS 1.x, which has no exit status.
[[noreturn]] inline void terminate_dos1() {
    asm volatile("int $0x20" : : : "memory");
    __builtin_unreachable();
}

inline std::uint16_t data_segment() {
    std::uint16_t segment;
    asm volatile("movw %%ds, %0" : "=r"(segment));
    return segment;
}

// A byte outside the program's segment. ES is put back at once: the
// compiled code takes it to equal DS.
inline std::uint8_t far_byte(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value;
    asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovb %%es:(%2), %0\n\tpopw %%es"
                 : "=q"(value)
                 : "r"(segment), "b"(offset)
                 : "memory");
    return value;
}

inline std::uint16_t far_word(std::uint16_t segment, std::uint16_t offset) {
    return static_cast<std::uint16_t>(far_byte(segment, offset) |
                                      far_byte(segment, static_cast<std::uint16_t>(offset + 1)) << 8);
}

// An x87 answers FNINIT and FNSTSW; without one the status word stays as set.
inline bool coprocessor_present() {
    std::uint16_t status = 0x5A5A;
    asm volatile("fninit\n\tfnstsw %0" : "+m"(status) : : "memory");
    return (status & 0xFF) == 0;
}

}  // namespace dos
