#include "platform/hosted/hosted_platform.h"

#include "platform/hosted/orderly_end.h"

namespace linepattern {

HostedPlatform::HostedPlatform(PortBackend& port, HostSystem& system, OrderlyEnd& end, TimeOfDayService clock)
    : port_(port), system_(system), end_(end), clock_(clock) {}

void HostedPlatform::write_port(std::uint16_t port, std::uint8_t value) {
    act_on_events();
    clock_.interrupted();
    if (const int error = port_.write_port(port, value); error != 0) end_.port_failed(error);
}

// A port that can go away (a USB adapter) is looked at in the pauses too,
// so that its removal ends the run at once instead of at the next write.
ClockFields HostedPlatform::read_clock() {
    act_on_events();
    if (const int error = port_.gone(); error != 0) end_.port_failed(error);
    return clock_.read();
}

bool HostedPlatform::keystroke_waiting() {
    act_on_events();
    clock_.interrupted();
    return system_.keystroke_waiting(end_);
}

Keystroke HostedPlatform::take_keystroke() { return system_.take_keystroke(); }

// One byte per call, unbuffered, so that nothing of the input is read
// ahead of the stop test that takes it. A read that fails ends the
// program with a message: carrying on would hide the failure, and ending
// quietly would report it as success.
InputByte HostedPlatform::read_input_byte() {
    act_on_events();
    clock_.interrupted();
    return system_.read_input_byte(port_, end_);
}

// The one place where what the system says of standard input becomes the
// driver's device-information word.
std::uint16_t HostedPlatform::device_info(int handle) {
    return handle == 0 ? device_info_of(system_.standard_input()) : 0;
}

void HostedPlatform::switch_off_break_checking() {
    act_on_events();
    system_.switch_off_break_checking(end_);
}

void HostedPlatform::end_program(int status) { end_.finish(status); }

}  // namespace linepattern
