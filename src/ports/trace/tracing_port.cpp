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

PortResult TracingPort::trace_failure(int error) const {
    return port_failure(EX_IOERR, "trace %s: %s", printable(trace_.path()).c_str(), std::strerror(error));
}

PortResult TracingPort::write_port(std::uint16_t port, std::uint8_t value, const LineLevels& lines) {
    if (PortResult result = inner_->write_port(port, value, lines); result.failed()) return result;
    WireState state{lines, {}};
    inner_->device_outputs(state.device);
    if (const int error = trace_.record(now(), state); error != 0) return trace_failure(error);
    return {};
}

bool TracingPort::device_outputs(DeviceOutputs& outputs) const {
    return inner_->device_outputs(outputs);
}

PortResult TracingPort::idle() {
    if (PortResult result = inner_->idle(); result.failed()) return result;
    const std::uint64_t time = now();
    if (time - written_out_ns_ < most_behind_ns) return {};
    written_out_ns_ = time;
    if (const int error = trace_.write_out(); error != 0) return trace_failure(error);
    return {};
}

// The trace first, so that its end time is taken before anything the
// port itself does at the end. The port finishes whatever became of the
// trace (its lock given up, the port shareable again); the trace's
// failure, if any, is the one told.
PortResult TracingPort::finish() {
    if (finished_) return {};
    finished_ = true;
    const int error = trace_.close(now());
    PortResult port = inner_->finish();
    if (error != 0) return trace_failure(error);
    return port;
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
