// SPDX-License-Identifier: MIT
// A Value Change Dump (IEEE 1364) of the serial lines, one timestamp in
// nanoseconds for each register write that changes a wire.
//
// Wires only, no vectors: TXD (1 = mark, 0 = space/break), DTR and RTS
// (1 = asserted), and, where the port models a device, its outputs Q15 to
// Q0. Every wire reads x until first written, since the program finds the
// lines as they were. The text is built in a buffer and written in large
// blocks so that tracing costs the bit clock little.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "ports/port_backend.h"
#include "ports/uart_lines.h"

namespace linepattern {

struct WireState {
    LineLevels lines;
    DeviceOutputs device;
};

class VcdTrace {
public:
    VcdTrace() = default;
    VcdTrace(const VcdTrace&) = delete;
    VcdTrace& operator=(const VcdTrace&) = delete;
    ~VcdTrace();

    // Creates (or truncates) the file, or takes standard output for "-",
    // and writes the header, which gives
    // `wall`, the wall clock's time at time 0. Returns 0 or an errno value.
    int open(const char* path, bool with_device, timespec wall);

    // The state of the wires after a register write at `time_ns` since
    // the trace began. Returns 0 or the errno value of a failed write.
    int record(std::uint64_t time_ns, const WireState& state);

    // Writes out what is buffered, up to the last record. Returns 0 or
    // the errno value of a failed write.
    int write_out();

    // Marks the end time, writes what is buffered and closes the file.
    // Returns 0 or an errno value. After a failed write, which record has
    // reported already, it only lets go of the file.
    int close(std::uint64_t time_ns);

    // The file's name, or "standard output", for messages.
    const char* path() const { return path_.c_str(); }

private:
    static constexpr int line_wires = 3;
    static constexpr int device_wires = 16;
    static constexpr std::size_t buffer_size = 64 * 1024;
    static constexpr std::size_t flush_threshold = buffer_size - 1024;

    void append(const char* text);
    void append_number(std::uint64_t value);
    void append_change(int wire, char value);
    void append_time(std::uint64_t time_ns);
    int flush();
    std::size_t last_record_start(std::size_t at) const;

    int fd_ = -1;
    bool failed_ = false;
    bool to_standard_output_ = false;
    std::string path_;
    int wires_ = line_wires;
    char values_[line_wires + device_wires] = {};
    std::uint64_t last_time_ = 0;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;  // bytes in the file, up to a whole record
    char buffer_[buffer_size];
};

}  // namespace linepattern
