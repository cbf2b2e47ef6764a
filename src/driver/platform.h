// SPDX-License-Identifier: MIT
// The operations the driver needs from the machine it runs on, in groups,
// so that each procedure asks only for what it uses.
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

// A keystroke from the keyboard: its character code and scan code.
struct Keystroke {
    std::uint8_t character;
    std::uint8_t scan;
};

// One byte of standard input, or its end.
struct InputByte {
    bool end;
    std::uint8_t value;
};

// Byte output to an I/O port number: no result, no read-back, no wait.
template <class P>
concept PortWriter = requires(P& platform, std::uint16_t port, std::uint8_t value) {
    { platform.write_port(port, value) } -> std::same_as<void>;
};

// The current local time of day.
template <class P>
concept TimeOfDayClock = requires(P& platform) {
    { platform.read_clock() } -> std::same_as<ClockFields>;
};

// The clock of a pause, told where each pause begins and the length it
// is asked for, before the pause's start reading: a platform that can
// sleep then knows what its readings are for, and needs not guess it
// from the order of the calls.
template <class P>
concept PauseClock = TimeOfDayClock<P> && requires(P& platform, float length) {
    { platform.begin_pause(length) } -> std::same_as<void>;
};

// The orderly end of the process with an exit status; it does not return.
template <class P>
concept ProgramEnd = requires(P& platform, int status) {
    { platform.end_program(status) } -> std::same_as<void>;
};

// Where the stop test's keys come from.
template <class P>
concept KeySource = ProgramEnd<P> && requires(P& platform, int handle) {
    // Whether a keystroke waits; leaves it there and never waits itself.
    { platform.keystroke_waiting() } -> std::same_as<bool>;
    // Takes the waiting keystroke; called only after keystroke_waiting.
    { platform.take_keystroke() } -> std::same_as<Keystroke>;
    // One byte of standard input, or its end. A read that fails is the
    // platform's to report: it ends the program itself.
    { platform.read_input_byte() } -> std::same_as<InputByte>;
    // The device-information word of a file handle.
    { platform.device_info(handle) } -> std::same_as<std::uint16_t>;
    // Saves the break-checking setting and switches it off; the orderly
    // end puts it back.
    { platform.switch_off_break_checking() } -> std::same_as<void>;
};

// What the platform answers as a stop test begins: the stop test reads
// its key as always, or the platform ends the run at this stop test by
// a decision of its own (a count of cycles reached), as Escape would,
// the break released.
enum class StopTestStart : std::uint8_t { read_key, end_run };

// Told where each stop test begins, once a cycle: where a platform
// counts the cycles sent whole.
template <class P>
concept StopTest = KeySource<P> && requires(P& platform) {
    { platform.begin_stop_test() } -> std::same_as<StopTestStart>;
};

// Everything the drive cycle needs.
template <class P>
concept Platform = PortWriter<P> && PauseClock<P> && ProgramEnd<P> && StopTest<P>;

}  // namespace linepattern
