// SPDX-License-Identifier: MIT
#include "ports/trace/tracing_port.h"

#include <sysexits.h>

#include <cstring>
#include <utility>

#include "util/printable.h"
#include "ports/trace/trace_file.h"

namespace linepattern {

TracingPort::TracingPort(std::unique_ptr<PortBackend> inner, TraceClock clock)
    : inner_(std::move(inner)), clock_(clock) {
    set_name(inner_->name());
}

int TracingPort::open(const char* path) {
    DeviceOutputs unused;
    start_ns_ = clock_.monotonic_ns();
    return trace_.open(path, inner_->device_outputs(unused), clock_.wall());
}

int TracingPort::write_port(std::uint16_t port, std::uint8_t value) {
    trace_failed_ = false;
    if (const int error = inner_->write_port(port, value); error != 0) return error;
    lines_.write(port, value);
    WireState state{lines_.levels(), {}};
    inner_->device_outputs(state.device);
    if (const int error = trace_.record(now(), state); error != 0) {
        trace_failed_ = true;
        return error;
    }
    return 0;
}

bool TracingPort::device_outputs(DeviceOutputs& outputs) const {
    return inner_->device_outputs(outputs);
}

int TracingPort::idle() {
    if (const int error = inner_->idle(); error != 0) {
        trace_failed_ = false;
        return error;
    }
    const std::uint64_t time = now();
    if (time - written_out_ns_ < most_behind_ns) return 0;
    written_out_ns_ = time;
    if (const int error = trace_.write_out(); error != 0) {
        trace_failed_ = true;
        return error;
    }
    return 0;
}

// The trace first, so that its end time is taken before anything the
// port itself does at the end.
int TracingPort::finish() {
    if (finished_) return 0;
    finished_ = true;
    if (const int error = trace_.close(now()); error != 0) {
        trace_failed_ = true;
        return error;
    }
    trace_failed_ = false;
    return inner_->finish();
}

std::string TracingPort::describe_failure(int error) const {
    if (!trace_failed_) return inner_->describe_failure(error);
    return formatted("trace %s: %s", printable(trace_.path()).c_str(), std::strerror(error));
}

int TracingPort::failure_status(int error) const {
    return trace_failed_ ? EX_IOERR : inner_->failure_status(error);
}

PortOpening open_traced(std::unique_ptr<PortBackend> inner, const char* path, TraceClock clock) {
    auto traced = std::make_unique<TracingPort>(std::move(inner), clock);
    if (const int error = traced->open(path); error != 0) {
        return refused(EX_CANTCREAT, "trace %s: %s", printable(path).c_str(),
                       trace_creation_failure(error, path));
    }
    PortOpening opening;
    opening.port = std::move(traced);
    return opening;
}

}  // namespace linepattern
