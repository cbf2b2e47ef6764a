// SPDX-License-Identifier: MIT
#include "platform/hosted/line_check.h"

#include <algorithm>

#include "driver/stop_key.h"
#include "driver/uart_registers.h"
#include "ports/uart_lines.h"

namespace linepattern {

namespace {

constexpr CheckedOutput checked_outputs[] = {CheckedOutput::dtr, CheckedOutput::rts, CheckedOutput::txd};

struct InputName {
    std::uint8_t bit;
    const char* name;
};
constexpr InputName input_names[] = {
    {input_dsr, "DSR"}, {input_cts, "CTS"}, {input_dcd, "DCD"}, {input_ri, "RI"}};

const char* output_name(CheckedOutput output) {
    switch (output) {
        case CheckedOutput::dtr: return "DTR";
        case CheckedOutput::rts: return "RTS";
        case CheckedOutput::txd: return "TxD";
        case CheckedOutput::none: break;
    }
    return "";
}

// Whether `output` is on (TxD: in break) in the state `step` holds.
bool output_on(const CheckStep& step, CheckedOutput output) { return step.output == output && step.on; }

std::string names_of(std::uint8_t inputs) {
    std::string text;
    for (const InputName& input : input_names) {
        if ((inputs & input.bit) == 0) continue;
        if (!text.empty()) text += ", ";
        text += input.name;
    }
    return text;
}

// The register a step changes, as the run writes it: the MCR with DTR or
// RTS alone, or the LCR with the break alone.
void write_step(HostedPlatform& platform, const CheckStep& step) {
    switch (step.output) {
        case CheckedOutput::dtr: platform.write_port(mcr_port, step.on ? mcr_dtr : 0); break;
        case CheckedOutput::rts: platform.write_port(mcr_port, step.on ? mcr_rts : 0); break;
        case CheckedOutput::txd: platform.write_port(lcr_port, step.on ? lcr_break : 0); break;
        case CheckedOutput::none:
            // The start: the break released, then both modem lines low.
            platform.write_port(lcr_port, 0);
            platform.write_port(mcr_port, 0);
            break;
    }
}

// Keys from the keyboard are taken as they come, as many as wait: Escape
// ends the check at once, any other key is ignored. Redirected input is
// read at the end of each state instead (take_byte), one byte a state,
// as a run reads one a cycle.
void take_keys(HostedPlatform& platform) {
    if (input_redirected) return;
    while (platform.keystroke_waiting()) {
        if (read_key(platform) == escape_string) platform.end_program(0);
    }
}

void hold_until(HostedPlatform& platform, std::uint64_t until) {
    take_keys(platform);
    for (std::uint64_t now = platform.now_ns(); now < until; now = platform.now_ns()) {
        platform.wait(std::min(check_slice_ns, until - now));
        take_keys(platform);
    }
}

}  // namespace

std::vector<CheckStep> check_steps() {
    std::vector<CheckStep> steps{CheckStep{}};
    for (int round = 1; round <= check_rounds; ++round) {
        for (const CheckedOutput output : checked_outputs) {
            steps.push_back(CheckStep{output, true, round});
            steps.push_back(CheckStep{output, false, round});
        }
    }
    return steps;
}

std::string check_step_text(const CheckStep& step, bool reads_inputs, std::uint8_t inputs) {
    std::string text;
    if (step.output == CheckedOutput::none) {
        text = "checking: every line off";
    } else {
        const char* state = step.output == CheckedOutput::txd ? (step.on ? "break on" : "break off")
                                                              : (step.on ? "on" : "off");
        text = std::string("checking ") + output_name(step.output) + ": " + state + " (" +
               std::to_string(step.round) + " of " + std::to_string(check_rounds) + ")";
    }
    if (reads_inputs) text += ", inputs " + (inputs != 0 ? names_of(inputs) : std::string("none"));
    return text;
}

std::string check_results(const std::vector<CheckSample>& samples) {
    std::string lines;
    for (const CheckedOutput output : checked_outputs) {
        // Without a sample in which the output was on, nothing can have
        // followed it.
        const bool seen_on = std::any_of(samples.begin(), samples.end(),
                                         [&](const CheckSample& sample) { return output_on(sample.step, output); });
        std::uint8_t followed = 0;
        for (const InputName& input : input_names) {
            const bool follows = std::all_of(samples.begin(), samples.end(), [&](const CheckSample& sample) {
                return ((sample.inputs & input.bit) != 0) == output_on(sample.step, output);
            });
            if (follows && seen_on) followed |= input.bit;
        }
        lines += std::string(output_name(output)) + ": followed by " +
                 (followed != 0 ? names_of(followed) : std::string("no input line")) + "\n";
    }
    return lines;
}

void CheckClosing::write_closing() {
    platform_.write_port_at_end(lcr_port, 0);
    platform_.write_port_at_end(mcr_port, 0);
}

std::vector<CheckSample> run_line_check(HostedPlatform& platform) {
    std::vector<CheckSample> samples;
    const bool reads_inputs = platform.port_reads_inputs();
    platform.begin_check();
    for (const CheckStep& step : check_steps()) {
        write_step(platform, step);
        const std::uint64_t start = platform.now_ns();
        hold_until(platform, start + check_read_at_ns);
        const std::uint8_t inputs = reads_inputs ? platform.read_inputs() : 0;
        samples.push_back(CheckSample{step, inputs});
        platform.show_check_step(check_step_text(step, reads_inputs, inputs));
        hold_until(platform, start + check_hold_ns);
        if (input_redirected && read_key(platform) == escape_string) platform.end_program(0);
    }
    platform.note_check_done();
    return samples;
}

}  // namespace linepattern
