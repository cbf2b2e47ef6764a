// SPDX-License-Identifier: MIT
// --status: one line on standard error that tells a person the run is
// going: the port, the cycles sent, the time running, the break, and
// where the port models a device, its outputs after the last frame.
//
// On a terminal the line is rewritten in place, at most ten times a
// second, as wide as the terminal and never wider, the last line too;
// it first says what port runs and that Escape ends it, and says so
// again when another key is pressed. Anywhere else (a log, a journal)
// there is one line at the start and one at the end, never cut. It is
// written only in the pauses, where the program wakes to read the clock
// anyway: it costs the cycle no write and no wakeup of its own, and
// never falls inside a frame. The end's line is written on every way
// out, before any message of the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/hosted/end_cause.h"
#include "ports/port_backend.h"
#include "ports/uart_lines.h"

namespace linepattern {

// What the run has done so far, as its platform knows it.
struct RunFacts {
    unsigned long cycles = 0;      // stop tests reached: cycles sent whole
    Level txd = Level::unknown;    // as last written: low is the break
    bool has_device = false;       // the port models a device
    DeviceOutputs device;
    // The port's close releases a break left on (close_releases_break).
    bool close_releases_break = false;
    // In the line check (--check-lines), what it holds now in words
    // ("checking DTR: on (1 of 2), inputs DSR, DCD") and whether it went
    // through every step; empty in a run of the cycle.
    std::string check;
    bool check_done = false;
};

class RunFactsSource {
public:
    virtual RunFacts run_facts() const = 0;

protected:
    ~RunFactsSource() = default;
};

// The line itself: "linepattern: PORT: 12 cycles sent, 0:00:05, break on,
// device FCFF" while running, "linepattern: PORT: ended after 12 cycles,
// Escape pressed, 0:00:05, break off, device FCFF" at the end, with its
// cause after the cycles where one was noted, and the break as the end
// leaves it on the wire: a break the port's close releases is said to
// be. A device output not yet known makes its hexadecimal digit an x. At
// most `width` characters when `width` is not 0 (fitted_line). In the
// line check the cycles give way to its step: "linepattern: PORT:
// checking DTR: on (1 of 2), 0:00:03", and at the end "check done" or
// "check ended early" with the cause.
std::string status_text(const char* port, const RunFacts& facts, std::uint64_t running_ns, bool ended,
                        std::size_t width = 0, const EndCause& cause = {});

// What the line says first on a terminal, so that a person sees what
// runs and how to end it: "linepattern: /dev/ttyUSB0 (ftdi_sio USB
// adapter): running, Escape ends it". `kind` may be empty; `named_as`,
// if not empty, is the name the port was given, where it was taken as
// another ("ttyUSB0 taken as /dev/ttyUSB0"); `escape_ends_it`: keys are
// read, so Escape ends the run.
std::string intro_text(const char* port, const std::string& kind, const std::string& named_as,
                       bool escape_ends_it, std::size_t width = 0);

// What the line says for a while after a key other than Escape was
// taken, which the run ignores: "linepattern: sim: only Escape ends it
// (other keys are ignored)".
std::string reminder_text(const char* port, std::size_t width = 0);

// The line's words after the port: "12 cycles sent, 0:00:05, break on,
// device FCFF", or "ended after ..." at the end, as status_text has them,
// for a reader that knows the port already (the service manager).
std::string run_words(const RunFacts& facts, std::uint64_t running_ns, bool ended, const EndCause& cause = {});

// The cause in plain words ("Escape pressed", "--cycles 5 reached",
// "SIGTERM"); empty for none.
std::string end_cause_text(const EndCause& cause);

// A piece of a line: `rank` 0 is always kept; where the line is too
// wide, the highest rank goes first.
struct LinePiece {
    std::string text;
    int rank = 0;
    bool is_name = false;  // the port's name: shortened from its beginning instead
};

// The pieces as one line of at most `width` characters (0: no limit).
// The name loses its beginning ("...B0") down to `name_floor`
// characters, then the pieces go, the least important first, then the
// name to "...", and what is still too wide is cut at its end: a line
// on a terminal never wraps, which "\r" could not undo.
std::string fitted_line(const std::vector<LinePiece>& pieces, std::size_t width, std::size_t name_floor);

class StatusLine {
public:
    using Writer = std::function<void(const std::string&)>;
    using Clock = std::function<std::uint64_t()>;
    // The terminal's width in columns as it is now, 0 where unknown.
    using Width = std::function<std::size_t()>;

    // `in_place`: standard error is a terminal, and the line is rewritten
    // there, as wide as `width` says each time it is written (so that a
    // resize is followed), 80 columns where that is unknown. `clock_ns`
    // is a monotonic clock; the time running counts from the
    // construction.
    StatusLine(const char* port, bool in_place, Clock clock_ns, Writer write, Width width = {});

    void attach(const RunFactsSource* source) { source_ = source; }

    // On a terminal, the first hint_ns show intro_text (see there).
    void introduce(std::string kind, std::string named_as, bool escape_ends_it);

    // A key other than Escape was taken: on a terminal, the next hint_ns
    // show reminder_text.
    void key_ignored();

    // A pause: the line, if one is due.
    void at_pause();

    // A step of the line check: the line now, whatever the interval, and
    // into a log too, a line a step, for a person to follow.
    void at_step();

    // The end: the final line, once, naming `cause`.
    void at_end(const EndCause& cause = {});

    // How often a terminal's line may change.
    static constexpr std::uint64_t interval_ns = 100'000'000;
    // How long the intro and the reminder stay.
    static constexpr std::uint64_t hint_ns = 3'000'000'000;
    // The columns taken where the terminal's width is unknown.
    static constexpr std::size_t fallback_columns = 80;

private:
    void write_line(bool ended, std::uint64_t now, const EndCause& cause = {});
    // The characters a line may have on the terminal now: one less than
    // its columns, so that the cursor never waits in the last column.
    std::size_t line_width() const;

    const char* port_;
    bool in_place_;
    Clock clock_ns_;
    Writer write_;
    Width width_;
    const RunFactsSource* source_ = nullptr;
    std::uint64_t start_ns_;
    std::uint64_t shown_ns_ = 0;
    bool shown_ = false;
    bool ended_ = false;
    std::size_t shown_width_ = 0;  // the width it was fitted to
    std::string shown_text_;  // what a rewrite must cover
    bool introduced_ = false;
    std::string kind_, named_as_;
    bool escape_ends_it_ = false;
    bool reminding_ = false;
    std::uint64_t reminder_from_ns_ = 0;
};

}  // namespace linepattern
