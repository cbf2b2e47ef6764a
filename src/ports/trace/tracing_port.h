// SPDX-License-Identifier: MIT
// The trace as a port of its own: it wraps any port, passes every write
// on, and records the lines that write drives in a Value Change Dump,
// with the device's outputs where the port models a device.
//
// It records the lines as each write hands them over (whatever the port
// is, the trace shows what the registers hold) and keeps its own start:
// times in the file count from the moment it was opened. finish() marks
// the end and closes the file; the platform's orderly end calls it on
// every way out. A failure of the file is the trace's, named by its
// path; a failure of the port is the port's, passed on as it came.
#pragma once

#include <cstdint>
#include <memory>

#include "ports/port_backend.h"
#include "ports/trace/trace_clock.h"
#include "ports/trace/vcd_trace.h"

namespace linepattern {

class TracingPort final : public PortBackend {
public:
    explicit TracingPort(std::unique_ptr<PortBackend> inner, TraceClock clock = system_trace_clock());

    // Creates the file and writes its header. Returns 0 or an errno value.
    int open(const char* path);

    PortResult write_port(std::uint16_t port, std::uint8_t value, const LineLevels& lines) override;
    bool device_outputs(DeviceOutputs& outputs) const override;
    PortResult finish() override;
    // In a pause, the file is written out once it is half a second
    // behind: a viewer or tail -f sees the run as it goes, and a run
    // killed without warning leaves all but its last moments.
    PortResult idle() override;
    bool reads_inputs() const override { return inner_->reads_inputs(); }
    PortResult read_inputs(std::uint8_t& inputs) override { return inner_->read_inputs(inputs); }
    int watch_descriptor() const override { return inner_->watch_descriptor(); }
    PortResult gone() const override { return inner_->gone(); }
    bool can_go_away() const override { return inner_->can_go_away(); }
    bool close_releases_break() const override { return inner_->close_releases_break(); }
    std::string kind() const override { return inner_->kind(); }

    // How far the file may fall behind the run.
    static constexpr std::uint64_t most_behind_ns = 500'000'000;

    // Time 0 of the trace on the monotonic clock.
    std::uint64_t start_ns() const { return start_ns_; }
    const char* path() const { return trace_.path(); }

private:
    std::uint64_t now() const { return clock_.monotonic_ns() - start_ns_; }
    // The trace's own failure, errno `error`: the file named, EX_IOERR.
    PortResult trace_failure(int error) const;

    std::unique_ptr<PortBackend> inner_;
    TraceClock clock_;
    std::uint64_t start_ns_ = 0;
    bool finished_ = false;
    std::uint64_t written_out_ns_ = 0;  // when the file was last written out
    VcdTrace trace_;
};

// Wraps `inner` in a trace written to `path`; on failure the opening
// holds EX_CANTCREAT and the reason, naming the file.
PortOpening open_traced(std::unique_ptr<PortBackend> inner, const char* path,
                        TraceClock clock = system_trace_clock());

}  // namespace linepattern
