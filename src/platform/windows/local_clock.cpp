// SPDX-License-Identifier: MIT
// The local time of day on Windows, behind the shared time-of-day
// service: GetLocalTime, whose milliseconds give the hundredths, and
// Sleep with the system's timer at 1 ms, so that a pause sleeps once, the
// time left to the tick that ends it, instead of spinning. (A high-
// resolution waitable timer woke later than Sleep under Wine.) The 1 ms
// period is held during each pause only: outside one (a stop test that
// waits for input) the system's timer keeps its own, slower period.
#include <windows.h>
#include <timeapi.h>

#include "platform/hosted/time_of_day.h"

namespace linepattern {

namespace {

class SystemTimeSource final : public TimeSource {
public:
    ~SystemTimeSource() override { pause_ends(); }

    // Raised before the pause's start reading, so that the period is in
    // force (from the system timer's next tick) well before the sleep ends.
    void pause_begins() override {
        if (!fine_period_) fine_period_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
    void pause_ends() override {
        if (fine_period_) timeEndPeriod(1);
        fine_period_ = false;
    }

    // The local time of day, as seconds since midnight and nanoseconds:
    // all the service needs is where the next hundredth lies.
    timespec now() override {
        SYSTEMTIME local{};
        GetLocalTime(&local);
        // A leap second (wSecond 60) reads as the last of its minute.
        const WORD second = local.wSecond > 59 ? 59 : local.wSecond;
        timespec time{};
        time.tv_sec = local.wHour * 3600 + local.wMinute * 60 + second;
        time.tv_nsec = static_cast<long>(local.wMilliseconds) * 1'000'000;
        return time;
    }

    ClockFields local_fields(const timespec& time) override {
        const long seconds = static_cast<long>(time.tv_sec);
        return ClockFields{static_cast<std::uint8_t>(seconds / 3600 % 24),
                           static_cast<std::uint8_t>(seconds / 60 % 60),
                           static_cast<std::uint8_t>(seconds % 60),
                           static_cast<std::uint8_t>(time.tv_nsec / 10'000'000)};
    }

    void sleep_for(long nanoseconds) override {
        Sleep(static_cast<DWORD>((nanoseconds + 999'999) / 1'000'000));
    }

private:
    bool fine_period_ = false;  // timeBeginPeriod(1) in force
};

}  // namespace

TimeSource& system_time_source() {
    static SystemTimeSource source;
    return source;
}

}  // namespace linepattern
