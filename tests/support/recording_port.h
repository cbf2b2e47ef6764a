// SPDX-License-Identifier: MIT
// The tests' one stand-in for a port: it records every write that
// reaches it, with the lines handed over, and does what a test scripts
// at a given write: fail, or run an action (a signal raised, the port
// unplugged). It can hold a shift register on the wire, as the simulated
// port does, so that a trace of it shows a device.
#pragma once

#include <errno.h>
#include <sysexits.h>

#include <atomic>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ports/port_backend.h"
#include "ports/sim/shift_register.h"

namespace linepattern::testing {

class RecordingPort final : public PortBackend {
public:
    struct Write {
        std::uint16_t port;
        std::uint8_t value;
        LineLevels lines;
        std::uint64_t at;  // what `clock` read as it arrived (0 without one)
    };

    // What reached the port, in order; a failing write does not.
    std::vector<Write> writes;
    int finishes = 0;

    // The write, counted from 1, that fails with `failure` (0: none; left
    // as done, the usual words for EIO, naming the port).
    std::size_t fail_at = 0;
    PortResult failure;
    // Run right after write number `act_at` has reached the port.
    std::size_t act_at = 0;
    std::function<void()> action;
    // A shift register on the wire, whose outputs the port reports.
    bool with_device = false;
    // The port has gone (set from any thread), or `is_gone` says so: gone()
    // then fails with `removal`.
    std::atomic<bool> unplugged{false};
    std::function<bool()> is_gone;
    // What can_go_away answers: a stand-in can be unplugged unless a test
    // says otherwise.
    bool can_go = true;
    // How many times gone() was asked (from any thread).
    mutable std::atomic<int> gone_looks{0};
    PortResult removal;  // left as done: a removal in a tty's words
    // What watch_descriptor reports.
    int watched = -1;
    // What finish answers.
    PortResult finish_result;
    // What close_releases_break answers.
    bool releases_break = false;
    // Where the writes' times come from, if anywhere.
    std::function<std::uint64_t()> clock;
    // The inputs the port reads, from the lines as the last write left
    // them; without it, the port has none.
    std::function<std::uint8_t(const LineLevels&)> inputs;
    // How many times the inputs were read.
    int input_reads = 0;

    PortResult write_port(std::uint16_t port, std::uint8_t value, const LineLevels& lines) override {
        const std::size_t number = ++attempts_;
        if (number == fail_at) return failure.failed() ? failure : run_failure(std::strerror(EIO));
        writes.push_back({port, value, lines, clock ? clock() : 0});
        device_.follow(lines);
        if (number == act_at && action) action();
        return {};
    }

    bool device_outputs(DeviceOutputs& outputs) const override {
        if (!with_device) return false;
        outputs = device_.outputs();
        return true;
    }

    PortResult finish() override {
        ++finishes;
        return finish_result;
    }

    bool reads_inputs() const override { return static_cast<bool>(inputs); }
    PortResult read_inputs(std::uint8_t& read) override {
        ++input_reads;
        read = inputs ? inputs(writes.empty() ? LineLevels{} : writes.back().lines) : 0;
        return {};
    }

    int watch_descriptor() const override { return watched; }
    bool can_go_away() const override { return can_go; }
    bool close_releases_break() const override { return releases_break; }

    PortResult gone() const override {
        ++gone_looks;
        if (!unplugged.load() && !(is_gone && is_gone())) return {};
        if (removal.failed()) return removal;
        return port_removal(EX_IOERR, "%s: the port went away (unplugged?): No such device", name());
    }

private:
    std::size_t attempts_ = 0;
    ShiftRegister device_;
};

// Register writes as the platform makes them: the lines modelled once
// and handed to the port with each write. It drives a port with the
// driver's own bit clock (a PortWriter), and keeps the last result.
struct RegisterWriter {
    PortBackend& port;
    UartLines lines{};
    PortResult last{};
    std::size_t failures = 0;

    void write_port(std::uint16_t number, std::uint8_t value) {
        lines.write(number, value);
        last = port.write_port(number, value, lines.levels());
        failures += last.failed();
    }
};

}  // namespace linepattern::testing
