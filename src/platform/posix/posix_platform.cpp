#include "platform/posix/posix_platform.h"

#include <sysexits.h>

#include <cstring>

#include "platform/posix/local_clock.h"
#include "platform/posix/monotonic_clock.h"
#include "platform/posix/orderly_end.h"
#include "platform/posix/signals.h"
#include "platform/posix/vcd_trace.h"

namespace linepattern {

PosixPlatform::PosixPlatform(PortBackend& port, const char* port_name, OrderlyEnd& end,
                             VcdTrace* trace)
    : port_(port), port_name_(port_name), end_(end), trace_(trace) {}

void PosixPlatform::act_on_signals() {
    if (const int number = caught_signal(); number != 0) end_.finish_after_signal(number);
}

void PosixPlatform::write_port(std::uint16_t port, std::uint8_t value) {
    act_on_signals();
    if (const int error = port_.write_port(port, value); error != 0) {
        end_.fail(EX_IOERR, "%s: write failed: %s", port_name_, std::strerror(error));
    }
    if (trace_ == nullptr) return;
    lines_.write(port, value);
    WireState state{lines_.levels(), {}};
    port_.device_outputs(state.device);
    if (const int error = trace_->record(end_.trace_time(monotonic_ns()), state); error != 0) {
        end_.fail(EX_IOERR, "trace %s: %s", trace_->path(), std::strerror(error));
    }
}

ClockFields PosixPlatform::read_clock() {
    act_on_signals();
    return local_time_of_day();
}

void PosixPlatform::end_program(int status) { end_.finish(status); }

}  // namespace linepattern
