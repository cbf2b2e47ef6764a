// SPDX-License-Identifier: MIT
// Long runs of the driver on a lean platform that checks as it goes:
// nothing is allocated, however many cycles, and a million cycles of
// virtual time (days of it, midnight after midnight) send every frame in
// order and end every pause.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "driver/drive_cycle.h"
#include "driver/fake_platform.h"
#include "support/expected_frames.h"
#include "support/frame_decoder.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

#ifndef LINEPATTERN_NO_ALLOCATION_COUNT

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

// Every allocation of the process is counted: C's and C++'s.
extern "C" void* malloc(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
extern "C" void free(void* pointer) { __libc_free(pointer); }
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* pointer = __libc_malloc(size)) return pointer;
    throw std::bad_alloc();
}
void operator delete(void* pointer) noexcept { __libc_free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { __libc_free(pointer); }

#endif

namespace linepattern {
namespace {

struct Ended {
    int status;
};

// Decodes the MCR writes into frames as they come and checks each against
// the expected order; runs a virtual clock of hundredths; presses Escape
// at the stop test after `cycles` cycles.
class CheckingPlatform {
public:
    explicit CheckingPlatform(std::uint64_t cycles, std::uint32_t start_count) : cycles_(cycles), clock_(start_count) {
        decoder_.mcr(0, mcr_);
    }

    void write_port(std::uint16_t port, std::uint8_t value) {
        ++writes;
        if (port == 1019) {
            lcr = value;
            return;
        }
        if (port != 1020) {
            ++faults;
            return;
        }
        if (in_pause_) {
            in_pause_ = false;
            ++pauses_ended;
        }
        if (const auto frame = decoder_.mcr(writes, value)) {
            if (frame->value != testing::frames_in_order[frames % 4]) ++faults;
            ++frames;
            bits_ = 0;
        } else if ((mcr_ & 1) == 0 && (value & 1) != 0) {
            ++bits_;  // a bit of the frame in progress
        }
        mcr_ = value;
    }

    void begin_pause(float) {
        if (in_pause_ || bits_ != 0 || mcr_ != 3) ++faults;  // a pause only after a whole frame, the MCR at 3
        in_pause_ = true;
    }

    ClockFields read_clock() {
        if (!in_pause_) ++faults;  // a reading outside any pause
        // Two readings per hundredth.
        if (++reads_ % 2 == 0) clock_ = (clock_ + 1) % testing::hundredths_per_day;
        return testing::fields_of(clock_);
    }

    StopTestStart begin_stop_test() {
        if (in_pause_) {
            in_pause_ = false;
            ++pauses_ended;
        }
        ++stop_tests;
        // Counted here, before the end: throwing the end allocates.
        if (stop_tests == cycles_) allocations_at_last_test = allocations.load();
        return StopTestStart::read_key;
    }
    bool keystroke_waiting() { return stop_tests == cycles_; }
    Keystroke take_keystroke() { return Keystroke{27, 1}; }
    InputByte read_input_byte() { return InputByte{true, 0}; }
    std::uint16_t device_info(int) { return 0x83; }
    void switch_off_break_checking() {}
    [[noreturn]] void end_program(int status) { throw Ended{status}; }

    std::uint64_t writes = 0, frames = 0, pauses_ended = 0, stop_tests = 0, faults = 0;
    std::uint8_t lcr = 0xFF;
    long allocations_at_last_test = -1;

private:
    std::uint64_t cycles_;
    std::uint32_t clock_;
    std::uint64_t reads_ = 0;
    std::uint8_t mcr_ = 3;  // DTR asserted before the run: no extra edge
    testing::FrameDecoder decoder_;
    int bits_ = 0;
    bool in_pause_ = false;
};

// Start-up and the drive cycle to the end; gives the exit status.
int run_to_end(CheckingPlatform& platform) {
    try {
        stop_key_start_up(platform);
        drive_cycle(platform);
    } catch (const Ended& ended) {
        return ended.status;
    }
    return -1;
}

long allocations_over(std::uint64_t cycles) {
    CheckingPlatform platform(cycles, 36'000 * 100);
    const long before = allocations.load();
    const int status = run_to_end(platform);
    const long during = platform.allocations_at_last_test - before;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(platform.frames, 4 * cycles);
    EXPECT_EQ(platform.faults, 0u);
    return during;
}

TEST(LongRuns, TheDriveCycleAllocatesNothingHoweverManyCycles) {
#ifdef LINEPATTERN_NO_ALLOCATION_COUNT
    GTEST_SKIP() << "the sanitizer's allocator cannot be counted";
#endif
    const long over_ten = allocations_over(10);
    const long over_ten_thousand = allocations_over(10'000);
    EXPECT_EQ(over_ten, over_ten_thousand);
    EXPECT_EQ(over_ten, 0);
}

long peak_kilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(LongRuns, AMillionCyclesAcrossMidnightsInOrderWithEveryPauseEnded) {
    constexpr std::uint64_t cycles = 1'000'000;
    allocations_over(10);  // a warm-up: the code and data it touches are paged in
    CheckingPlatform platform(cycles, 23 * 360000);  // 23:00, so the days turn over
    const long allocations_before = allocations.load();
    const long memory_before = peak_kilobytes();
    const int status = run_to_end(platform);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(platform.faults, 0u);
    EXPECT_EQ(platform.frames, 4 * cycles);
    EXPECT_EQ(platform.pauses_ended, 4 * cycles);
    EXPECT_EQ(platform.stop_tests, cycles);
    EXPECT_EQ(platform.writes, 2 + 192 * cycles);
    EXPECT_EQ(platform.lcr, 0) << "released at the end";
    EXPECT_EQ(platform.allocations_at_last_test - allocations_before, 0);
#ifndef LINEPATTERN_NO_ALLOCATION_COUNT  // a sanitizer's own bookkeeping grows
    // Flat: a byte kept per cycle would be a megabyte; a few pages may
    // still be touched for the first time.
    EXPECT_LE(peak_kilobytes() - memory_before, 64) << "memory stays flat";
#else
    (void)memory_before;
#endif
}

}  // namespace
}  // namespace linepattern
