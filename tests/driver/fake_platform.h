// SPDX-License-Identifier: MIT
// A platform for the driver's tests: it scripts the time-of-day clock
// and records every call, so that tests assert on what the driver did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "driver/pause.h"
#include "driver/platform.h"
#include "driver/stop_key.h"

namespace linepattern::testing {

using linepattern::hundredths_per_day;

constexpr std::uint32_t hundredths_of(int hour, int minute, int second, int hundredths) {
    return ((static_cast<std::uint32_t>(hour) * 60 + minute) * 60 + second) * 100 + hundredths;
}

constexpr ClockFields fields_of(std::uint32_t count) {
    return ClockFields{static_cast<std::uint8_t>(count / 360000),
                       static_cast<std::uint8_t>(count / 6000 % 60),
                       static_cast<std::uint8_t>(count / 100 % 60),
                       static_cast<std::uint8_t>(count % 100)};
}

struct Event {
    enum class Kind {
        port_write,
        pause_begin,
        clock_read,
        stop_test_begin,
        keystroke_poll,
        keystroke_take,
        input_read,
        device_query,
        break_checking_off,
        end,
    };
    Kind kind;
    std::uint16_t port = 0;
    std::uint8_t value = 0;
    std::uint32_t clock = 0;  // hundredths since midnight, for a clock read
    int status = 0;           // for the end; the handle of a device query
    float length = 0;         // for the beginning of a pause
};

// Thrown by end_program, standing in for the end of the process.
struct ProgramEnded {
    int status;
};

// Thrown when a test's budget of port writes is spent: the cycle itself
// never stops on its own until a stop test ends it.
struct WriteLimitReached {};

class FakePlatform {
public:
    // A fresh program: the keys come from the keyboard, as the console
    // below says, until a test's start-up decides otherwise; nothing an
    // earlier test left in the driver's setting carries over.
    FakePlatform() { input_redirected = false; }

    // The clock: readings from `script` first, then from `clock`, which
    // advances by `tick` hundredths after every `reads_per_tick` readings
    // (wrapping at midnight).
    std::vector<std::uint32_t> script;
    std::uint32_t clock = hundredths_of(10, 0, 0, 0);
    std::uint32_t tick = 1;
    int reads_per_tick = 1;

    std::size_t write_limit = std::numeric_limits<std::size_t>::max();

    // The keyboard's type-ahead buffer, and keystrokes that arrive in it
    // after a given number of port writes.
    std::deque<Keystroke> keys;
    std::vector<std::pair<std::size_t, Keystroke>> arrivals;

    // Standard input: the device-information word of handle 0, and the
    // bytes a redirected input holds; their end follows the last.
    std::uint16_t device_word = 0x83;  // the console
    std::deque<std::uint8_t> input;

    // The stop test at which the platform ends the run itself, counted
    // from 1; 0: never.
    std::size_t end_run_at_stop_test = 0;

    std::vector<Event> events;

    void write_port(std::uint16_t port, std::uint8_t value) {
        if (writes_ == write_limit) throw WriteLimitReached{};
        ++writes_;
        events.push_back({Event::Kind::port_write, port, value});
        for (const auto& [after, key] : arrivals)
            if (after == writes_) keys.push_back(key);
    }

    void begin_pause(float length) {
        Event event{Event::Kind::pause_begin};
        event.length = length;
        events.push_back(event);
    }

    StopTestStart begin_stop_test() {
        events.push_back({Event::Kind::stop_test_begin});
        ++stop_tests_;
        return stop_tests_ == end_run_at_stop_test ? StopTestStart::end_run : StopTestStart::read_key;
    }

    ClockFields read_clock() {
        std::uint32_t reading;
        if (scripted_ < script.size()) {
            reading = script[scripted_++];
        } else {
            reading = clock;
            if (++reads_at_reading_ == reads_per_tick) {
                reads_at_reading_ = 0;
                clock = (clock + tick) % hundredths_per_day;
            }
        }
        events.push_back({Event::Kind::clock_read, 0, 0, reading});
        return fields_of(reading);
    }

    bool keystroke_waiting() {
        events.push_back({Event::Kind::keystroke_poll});
        return !keys.empty();
    }

    Keystroke take_keystroke() {
        events.push_back({Event::Kind::keystroke_take});
        if (keys.empty()) throw std::logic_error("take_keystroke with nothing waiting");
        const Keystroke key = keys.front();
        keys.pop_front();
        return key;
    }

    InputByte read_input_byte() {
        events.push_back({Event::Kind::input_read});
        if (input.empty()) return InputByte{true, 0};
        const std::uint8_t value = input.front();
        input.pop_front();
        return InputByte{false, value};
    }

    std::uint16_t device_info(int handle) {
        events.push_back({Event::Kind::device_query, 0, 0, 0, handle});
        return device_word;
    }

    void switch_off_break_checking() { events.push_back({Event::Kind::break_checking_off}); }

    [[noreturn]] void end_program(int status) {
        events.push_back({Event::Kind::end, 0, 0, 0, status});
        throw ProgramEnded{status};
    }

    std::size_t count(Event::Kind kind) const {
        std::size_t n = 0;
        for (const Event& event : events) n += event.kind == kind;
        return n;
    }

    std::vector<Event> port_writes() const {
        std::vector<Event> writes;
        for (const Event& event : events)
            if (event.kind == Event::Kind::port_write) writes.push_back(event);
        return writes;
    }

private:
    std::size_t writes_ = 0;
    std::size_t stop_tests_ = 0;
    std::size_t scripted_ = 0;
    int reads_at_reading_ = 0;
};

static_assert(Platform<FakePlatform>);

}  // namespace linepattern::testing
