// SPDX-License-Identifier: MIT
// --check-lines: whether the port really drives its outputs. Instead of
// the cycle, it holds each output alone in turn, on for a second and off
// for a second, DTR, then RTS, then TxD in break, all of it twice, and
// reads the port's inputs (DSR, CTS, DCD, RI) in every state. An input
// that was on exactly while one output was on, in every state, followed
// that output: a loopback plug (DTR to DSR and DCD, RTS to CTS) proves
// the port drives its pins, and an LED or a meter on a pin shows it by
// eye, each state long enough to see.
//
// One line changes at a time. The writes go through the same register
// model and port as a run (MCR bit 0 DTR, bit 1 RTS, LCR bit 6 break), so
// every port and the trace work unchanged. The check ends as a run ends
// (Escape, a byte 27, the end of input, a signal), with its outputs low
// and the break released however it ends (ClosingWrites).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hosted/hosted_platform.h"
#include "platform/hosted/orderly_end.h"

namespace linepattern {

enum class CheckedOutput : std::uint8_t { none, dtr, rts, txd };

// One state the check holds: `output` on or off in round `round` (from
// 1); the first state is every output off (`output` none).
struct CheckStep {
    CheckedOutput output = CheckedOutput::none;
    bool on = false;
    int round = 0;
};

inline constexpr int check_rounds = 2;
// How long each state is held, and when in it the inputs are read: late
// enough for an adapter to report them (a USB adapter polls its modem
// status every few milliseconds), early enough for a person to see the
// status line change with the line.
inline constexpr std::uint64_t check_hold_ns = 1'000'000'000;
inline constexpr std::uint64_t check_read_at_ns = 250'000'000;
// The longest single wait: keys and signals are taken within it.
inline constexpr std::uint64_t check_slice_ns = 50'000'000;

// Every state in order: all off, then for each round DTR on and off, RTS
// on and off, TxD's break on and off.
std::vector<CheckStep> check_steps();

// A state and the inputs read in it (input_* bits).
struct CheckSample {
    CheckStep step;
    std::uint8_t inputs = 0;
};

// The state in words: "checking DTR: on (1 of 2)", "checking TxD: break
// off (2 of 2)", "checking: every line off"; with `inputs` where the port
// reads them (", inputs DSR, DCD" or ", inputs none").
std::string check_step_text(const CheckStep& step, bool reads_inputs, std::uint8_t inputs);

// One line an output, in the order DTR, RTS, TxD: "DTR: followed by DSR,
// DCD", or "RTS: followed by no input line". An input followed an output
// when in every sample it was on exactly while that output was on.
std::string check_results(const std::vector<CheckSample>& samples);

// The closing writes of the check: every output low, the break released.
class CheckClosing final : public ClosingWrites {
public:
    explicit CheckClosing(HostedPlatform& platform) : platform_(platform) {}
    void write_closing() override;

private:
    HostedPlatform& platform_;
};

// Runs the check on `platform`, its stop test started
// (stop_key_start_up): the samples of every state, or an end of the
// program that the stop rules or an event decide.
std::vector<CheckSample> run_line_check(HostedPlatform& platform);

}  // namespace linepattern
