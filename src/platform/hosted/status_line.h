// SPDX-License-Identifier: MIT
// --status: one line on standard error that tells a person the run is
// going: the port, the cycles sent, the time running, the break, and
// where the port models a device, its outputs after the last frame.
//
// On a terminal the line is rewritten in place, at most ten times a
// second; anywhere else (a log, a journal) there is one line at the
// start and one at the end. It is written only in the pauses, where the
// program wakes to read the clock anyway: it costs the cycle no write
// and no wakeup of its own, and never falls inside a frame. The end's
// line is written on every way out, before any message of the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
// most `width` characters when `width` is not 0: a long port name loses
// its beginning. The last line is the exception where its other parts
// alone are too long (a cause, a break released by the close): nothing
// rewrites it, so it wraps, with the name whole.
std::string status_text(const char* port, const RunFacts& facts, std::uint64_t running_ns, bool ended,
                        std::size_t width = 0, const EndCause& cause = {});

// The line's words after the port: "12 cycles sent, 0:00:05, break on,
// device FCFF", or "ended after ..." at the end, as status_text has them,
// for a reader that knows the port already (the service manager).
std::string run_words(const RunFacts& facts, std::uint64_t running_ns, bool ended, const EndCause& cause = {});

// The cause in plain words ("Escape pressed", "--cycles 5 reached",
// "SIGTERM"); empty for none.
std::string end_cause_text(const EndCause& cause);

class StatusLine {
public:
    using Writer = std::function<void(const std::string&)>;
    using Clock = std::function<std::uint64_t()>;

    // `in_place`: standard error is a terminal, and the line is rewritten
    // there. `clock_ns` is a monotonic clock; the time running counts from
    // the construction.
    StatusLine(const char* port, bool in_place, Clock clock_ns, Writer write);

    void attach(const RunFactsSource* source) { source_ = source; }

    // A pause: the line, if one is due.
    void at_pause();

    // The end: the final line, once, naming `cause`.
    void at_end(const EndCause& cause = {});

    // How often a terminal's line may change.
    static constexpr std::uint64_t interval_ns = 100'000'000;
    // Short enough for a terminal of 80 columns never to wrap the lines
    // that are rewritten.
    static constexpr std::size_t terminal_width = 79;

private:
    void write_line(bool ended, std::uint64_t now, const EndCause& cause = {});

    const char* port_;
    bool in_place_;
    Clock clock_ns_;
    Writer write_;
    const RunFactsSource* source_ = nullptr;
    std::uint64_t start_ns_;
    std::uint64_t shown_ns_ = 0;
    bool shown_ = false;
    bool ended_ = false;
    std::size_t shown_size_ = 0;  // what a rewrite must cover
};

}  // namespace linepattern
