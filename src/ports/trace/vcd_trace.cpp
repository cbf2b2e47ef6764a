// SPDX-License-Identifier: MIT
#include "ports/trace/vcd_trace.h"

#include <errno.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "ports/trace/trace_file.h"

#ifndef LINEPATTERN_VERSION
#error "LINEPATTERN_VERSION is the project's version, defined by the build"
#endif

namespace linepattern {

namespace {

const char* const line_names[] = {"TXD", "DTR", "RTS"};

char identifier_of(int wire) { return static_cast<char>('a' + wire); }

char vcd_value(Level level) {
    switch (level) {
        case Level::low: return '0';
        case Level::high: return '1';
        case Level::unknown: break;
    }
    return 'x';
}

}  // namespace

VcdTrace::~VcdTrace() {
    if (fd_ >= 0) close_trace_file(fd_);
}

int VcdTrace::open(const char* path, bool with_device, timespec wall) {
    if (const int error = create_trace_file(path, fd_); error != 0) return error;
    to_standard_output_ = names_standard_output(path);
    path_ = trace_shown_as(path);
    wires_ = line_wires + (with_device ? device_wires : 0);

    append("$version linepattern " LINEPATTERN_VERSION " $end\n$timescale 1ns $end\n");
    // Where time 0 lies on the wall clock, to set the trace against the
    // time of day that paces the pauses.
    char nanoseconds[16];
    std::snprintf(nanoseconds, sizeof nanoseconds, "%09ld", static_cast<long>(wall.tv_nsec));
    append("$comment time 0 is ");
    append_number(static_cast<std::uint64_t>(wall.tv_sec));
    append(".");
    append(nanoseconds);
    append(" s after the epoch $end\n$scope module linepattern $end\n");
    for (int wire = 0; wire < wires_; ++wire) {
        char name[8];
        if (wire < line_wires) {
            std::strcpy(name, line_names[wire]);
        } else {
            const int q = device_wires - 1 - (wire - line_wires);  // Q15 first
            name[0] = 'Q';
            name[1] = static_cast<char>(q >= 10 ? '1' : '0' + q);
            name[2] = q >= 10 ? static_cast<char>('0' + q - 10) : '\0';
            name[3] = '\0';
        }
        append("$var wire 1 ");
        const char id[2] = {identifier_of(wire), '\0'};
        append(id);
        append(" ");
        append(name);
        append(" $end\n");
    }
    append("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n");
    for (int wire = 0; wire < wires_; ++wire) {
        values_[wire] = 'x';
        const char change[4] = {'x', identifier_of(wire), '\n', '\0'};
        append(change);
    }
    append("$end\n");
    return flush();
}

int VcdTrace::record(std::uint64_t time_ns, const WireState& state) {
    char next[line_wires + device_wires];
    next[0] = vcd_value(state.lines.txd);
    next[1] = vcd_value(state.lines.dtr);
    next[2] = vcd_value(state.lines.rts);
    for (int wire = line_wires; wire < wires_; ++wire) {
        const int q = device_wires - 1 - (wire - line_wires);
        const bool known = (state.device.known >> q) & 1u;
        next[wire] = known ? static_cast<char>('0' + ((state.device.values >> q) & 1u)) : 'x';
    }

    bool stamped = false;
    for (int wire = 0; wire < wires_; ++wire) {
        if (next[wire] == values_[wire]) continue;
        if (!stamped) {
            append_time(time_ns);
            stamped = true;
        }
        values_[wire] = next[wire];
        append_change(wire, next[wire]);
    }
    return used_ >= flush_threshold ? flush() : 0;
}

int VcdTrace::write_out() {
    if (fd_ < 0 || failed_ || used_ == 0) return 0;
    return flush();
}

int VcdTrace::close(std::uint64_t time_ns) {
    if (fd_ < 0) return 0;
    int error = 0;
    if (!failed_) {
        append_time(time_ns);
        error = flush();
    }
    if (const int closed = close_trace_file(fd_); closed != 0 && error == 0) error = closed;
    fd_ = -1;
    return error;
}

// Timestamps rise strictly, as the format requires, even where the clock
// gives two writes the same nanosecond.
void VcdTrace::append_time(std::uint64_t time_ns) {
    if (time_ns <= last_time_) time_ns = last_time_ + 1;
    last_time_ = time_ns;
    append("#");
    append_number(time_ns);
    append("\n");
}

void VcdTrace::append_change(int wire, char value) {
    buffer_[used_++] = value;
    buffer_[used_++] = identifier_of(wire);
    buffer_[used_++] = '\n';
}

void VcdTrace::append(const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(buffer_ + used_, text, length);
    used_ += length;
}

void VcdTrace::append_number(std::uint64_t value) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) buffer_[used_++] = digits[--count];
}

// The buffer always begins at a record (a time and its changes), and so
// does every record after a newline and a '#'.
std::size_t VcdTrace::last_record_start(std::size_t at) const {
    while (at > 0 && !(at < used_ && buffer_[at] == '#' && buffer_[at - 1] == '\n')) --at;
    return at;
}

int VcdTrace::flush() {
    std::size_t done = 0;
    while (done < used_) {
        std::size_t written = 0;
        if (const int error = write_trace_file(fd_, buffer_ + done, used_ - done, written); error != 0) {
            if (error == EINTR) continue;
            // A full disk or a size limit leaves part of a record: the file
            // is cut back to the last whole one, which needs no space, so
            // that it stays a valid trace up to the failure. A pipe cannot
            // be cut; nothing is lost by trying.
            if (!to_standard_output_) (void)cut_trace_file(fd_, written_ + last_record_start(done));
            used_ = 0;  // what could not be written is lost; the caller ends the run
            failed_ = true;
            return error;
        }
        done += written;
    }
    written_ += used_;
    used_ = 0;
    return 0;
}

}  // namespace linepattern
