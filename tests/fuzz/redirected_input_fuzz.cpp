// SPDX-License-Identifier: MIT
// libFuzzer: the stop test with redirected input of any bytes. The run
// ends with status 0 after one cycle per byte up to the first 27, which
// releases the break, or after one more cycle at the end of input, which
// leaves it on.
#include <cstdint>
#include <cstdlib>

#include "driver/drive_cycle.h"
#include "driver/stop_key.h"

using namespace linepattern;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

struct Ended {
    int status;
};

struct InputPlatform {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t read = 0;
    std::uint64_t mcr_writes = 0;
    std::uint8_t last_lcr = 0xFF;
    std::uint32_t clock = 0;

    void write_port(std::uint16_t port, std::uint8_t value) {
        if (port == 1019) last_lcr = value;
        if (port == 1020) ++mcr_writes;
    }
    void begin_pause(float) {}
    StopTestStart begin_stop_test() { return StopTestStart::read_key; }
    ClockFields read_clock() {
        clock = (clock + 7) % 8'640'000;  // a clock that moves in steps of 0.07 s
        return ClockFields{static_cast<std::uint8_t>(clock / 360000), static_cast<std::uint8_t>(clock / 6000 % 60),
                           static_cast<std::uint8_t>(clock / 100 % 60), static_cast<std::uint8_t>(clock % 100)};
    }
    bool keystroke_waiting() {
        std::abort();  // never the keyboard with redirected input
    }
    Keystroke take_keystroke() { std::abort(); }
    InputByte read_input_byte() {
        if (read == size) return InputByte{true, 0};
        return InputByte{false, data[read++]};
    }
    std::uint16_t device_info(int) { return 0; }
    void switch_off_break_checking() {}
    [[noreturn]] void end_program(int status) { throw Ended{status}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256) return 0;
    InputPlatform platform{data, size};
    int status = -1;
    try {
        stop_key_start_up(platform);
        drive_cycle(platform);
    } catch (const Ended& ended) {
        status = ended.status;
    }
    require(status == 0);
    std::size_t escape_at = size;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 27) {
            escape_at = i;
            break;
        }
    }
    const std::uint64_t cycles = escape_at < size ? escape_at + 1 : size + 1;
    require(platform.mcr_writes == 192 * cycles);
    require(platform.last_lcr == (escape_at < size ? 0 : 64));
    return 0;
}
