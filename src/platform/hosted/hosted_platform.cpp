// SPDX-License-Identifier: MIT
#include "platform/hosted/hosted_platform.h"

#include <utility>

#include "driver/stop_key.h"
#include "platform/hosted/orderly_end.h"

namespace linepattern {

HostedPlatform::HostedPlatform(PortBackend& port, HostSystem& system, OrderlyEnd& end, TimeOfDayService clock,
                               RunLimits limits, StatusLine* status, ServiceNotices* notices)
    : port_(port), system_(system), end_(end), clock_(clock), limits_(limits), status_(status), notices_(notices) {
    if (status_ != nullptr) status_->attach(this);
    if (notices_ != nullptr) notices_->attach(this);
}

RunFacts HostedPlatform::run_facts() const {
    RunFacts facts;
    facts.cycles = cycles_sent_;
    facts.txd = lines_.levels().txd;
    facts.has_device = port_.device_outputs(facts.device);
    facts.close_releases_break = port_.close_releases_break();
    facts.check = check_step_;
    facts.check_done = check_done_;
    return facts;
}

std::uint8_t HostedPlatform::read_inputs() {
    std::uint8_t inputs = 0;
    if (const PortResult result = port_.read_inputs(inputs); result.failed()) end_.port_failed(result);
    return inputs;
}

// The check's holds are waits in short slices: a key, a signal or a port
// gone away is acted on within one, as the pause acts on them.
void HostedPlatform::wait(std::uint64_t ns) {
    act_on_events();
    clock_.source().sleep_for(static_cast<long>(ns));
    act_on_events();
    if (const PortResult result = port_.idle(); result.failed()) end_.port_failed(result);
    if (const PortResult result = port_.gone(); result.failed()) end_.port_failed(result);
}

void HostedPlatform::show_check_step(std::string text) {
    check_step_ = std::move(text);
    if (status_ != nullptr) status_->at_step();
}

void HostedPlatform::write_port_at_end(std::uint16_t port, std::uint8_t value) {
    lines_.write(port, value);
    (void)port_.write_port(port, value, lines_.levels());
}

bool HostedPlatform::no_input() const {
    return limits_.no_input || system_.standard_input() == StandardInput::no_input;
}

// A signal or a console event waits for the end of the frame being sent,
// the pause that follows it (at most 48 writes): a device stopped in the
// middle of a frame would hold a value that is no frame. A failing port
// ends the run at once.
void HostedPlatform::write_port(std::uint16_t port, std::uint8_t value) {
    lines_.write(port, value);
    if (const PortResult result = port_.write_port(port, value, lines_.levels()); result.failed()) {
        end_.port_failed(result);
    }
}

// A pause is where the port writes out what it keeps (the trace), where
// the status line is shown and where the service manager hears of the
// run: once a pause, costing the bit clock nothing.
void HostedPlatform::begin_pause(float length) {
    act_on_events();
    if (const PortResult result = port_.idle(); result.failed()) end_.port_failed(result);
    if (status_ != nullptr) status_->at_pause();
    if (notices_ != nullptr) notices_->at_pause();
    clock_.begin_pause(length);
}

// A port that can go away (a USB adapter) is watched in the pause's one
// sleep, so that its removal ends the run at once instead of at the next
// write; a port without a descriptor to watch (Windows') is asked once a
// pause. An event during the sleep ends the run as soon as the sleep
// does.
ClockFields HostedPlatform::read_clock() {
    act_on_events();
    const int watched = port_.watch_descriptor();
    const ClockFields reading = clock_.read(watched);
    if (clock_.slept()) {
        act_on_events();
        if (watched < 0 || clock_.watched_reported()) {
            if (const PortResult result = port_.gone(); result.failed()) end_.port_failed(result);
        }
    }
    return reading;
}

// Each stop test ends a cycle sent whole. A count of cycles asked for
// (--cycles) ends the run here, as Escape would: the driver releases the
// break and ends in order.
StopTestStart HostedPlatform::begin_stop_test() {
    act_on_events();
    ++cycles_sent_;
    if (limits_.cycles != 0 && cycles_sent_ >= limits_.cycles) {
        end_.note_cause(EndCause{EndCause::Kind::cycles_reached, limits_.cycles});
        return StopTestStart::end_run;
    }
    return StopTestStart::read_key;
}

bool HostedPlatform::keystroke_waiting() {
    act_on_events();
    if (no_input()) return false;
    return system_.keystroke_waiting(end_);
}

// The character 27 is Escape whatever its scan code, and the driver ends
// the run on it: the cause is known here, as the key is taken. Any other
// key is ignored, which the status line says, so that a person who
// presses Ctrl-C learns what ends the run instead of seeing nothing.
Keystroke HostedPlatform::take_keystroke() {
    const Keystroke key = system_.take_keystroke();
    if (key.character == escape_code) {
        end_.note_cause(EndCause{EndCause::Kind::escape_key});
    } else if (status_ != nullptr) {
        status_->key_ignored();
    }
    return key;
}

// One byte per call, unbuffered, so that nothing of the input is read
// ahead of the stop test that takes it. A read that fails ends the
// program with a message: carrying on would hide the failure, and ending
// quietly would report it as success.
InputByte HostedPlatform::read_input_byte() {
    act_on_events();
    const InputByte input = system_.read_input_byte(port_, end_);
    if (input.end) {
        end_.note_cause(EndCause{EndCause::Kind::end_of_input});
    } else if (input.value == escape_code) {
        end_.note_cause(EndCause{EndCause::Kind::byte_27});
    }
    return input;
}

// The one place where what the system says of standard input becomes the
// driver's device-information word.
std::uint16_t HostedPlatform::device_info(int handle) {
    if (handle != 0) return 0;
    // Without input the stop test takes the keyboard's way, and no key comes.
    return device_info_of(no_input() ? StandardInput::no_input : system_.standard_input());
}

// Without input the terminal or console is left as it is: no key is
// read from it, and its signal keys end the run in order.
void HostedPlatform::switch_off_break_checking() {
    act_on_events();
    if (no_input()) return;
    system_.switch_off_break_checking(end_);
}

void HostedPlatform::end_program(int status) { end_.finish(status); }

}  // namespace linepattern
