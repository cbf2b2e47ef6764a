// SPDX-License-Identifier: MIT
// The port interface: what every port offers the platform. Byte writes
// to I/O port numbers, the outputs of the device on the wire where the
// port models one, and an end that completes whatever the port keeps.
// The port table (port_table.h) knows every port; the trace wraps any of
// them (trace/tracing_port.h).
//
// The lines the registers drive are modelled once, by whoever makes the
// writes (the platform), and handed to the port with each write: the
// trace records them and the simulated port's device follows them, so
// that no port keeps a copy of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "ports/uart_lines.h"

namespace linepattern {

// The outputs of a device on the wire: bit i of `values` is output Qi,
// meaningful where bit i of `known` is set.
struct DeviceOutputs {
    std::uint16_t values = 0;
    std::uint16_t known = 0;
};

// The modem-status inputs a port reads, one bit each, in the order the
// program names them: DSR, CTS, DCD, RI.
inline constexpr std::uint8_t input_dsr = 0x01;
inline constexpr std::uint8_t input_cts = 0x02;
inline constexpr std::uint8_t input_dcd = 0x04;
inline constexpr std::uint8_t input_ri = 0x08;

// What a port operation came to: done, or a failure that carries the
// sysexits status it ends the program with and its one line, naming
// what failed. It is made where the failure is known, so that nobody
// has to ask the port afterwards what an error number meant.
class PortResult {
public:
    PortResult() = default;  // done

    bool failed() const { return status_ != 0; }
    int status() const { return status_; }
    const std::string& message() const { return message_; }
    // The failure is the port's going away (a USB adapter unplugged),
    // which the port knows, not a fault of one that is still there.
    bool went_away() const { return went_away_; }

    // A failure with `status` (not 0) and its one-line message.
    static PortResult failure(int status, std::string message);
    // The same, for a port that went away.
    static PortResult removal(int status, std::string message);

private:
    int status_ = 0;
    std::string message_;
    bool went_away_ = false;
};

// A failure with `status` and a formatted one-line message.
PortResult port_failure(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A port gone away, with `status` and a formatted one-line message.
PortResult port_removal(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

class PortBackend {
public:
    virtual ~PortBackend() = default;

    // Writes one byte to an I/O port number; `lines` are the levels the
    // registers drive once it is written. A port write on the PC cannot
    // fail; a serial device can vanish under the program.
    virtual PortResult write_port(std::uint16_t port, std::uint8_t value, const LineLevels& lines) = 0;

    // The outputs of the device on the wire, if this port models one.
    virtual bool device_outputs(DeviceOutputs& outputs) const {
        (void)outputs;
        return false;
    }

    // Whether the port reads its modem-status inputs (read_inputs): a
    // serial port does; the default is a port that has none.
    virtual bool reads_inputs() const { return false; }

    // The inputs asserted now, as input_* bits; none on a port without
    // them. A serial device can vanish here as at a write.
    virtual PortResult read_inputs(std::uint8_t& inputs) {
        inputs = 0;
        return {};
    }

    // The end of the run: completes what the port keeps.
    virtual PortResult finish() { return {}; }

    // The run is in a pause: a moment to write out what the port keeps,
    // costing the bit clock nothing.
    virtual PortResult idle() { return {}; }

    // A descriptor that reports POLLHUP or POLLERR once the port has gone
    // (a USB adapter unplugged), for a POSIX platform to wait on beside
    // its input; -1 for a port that cannot go, or on Windows.
    virtual int watch_descriptor() const { return -1; }

    // Whether the port has gone away (a USB adapter unplugged), looked at
    // without waiting: done, or the failure its removal is.
    virtual PortResult gone() const { return {}; }

    // Whether the port can go away at all while the program runs (a COM
    // port on a USB adapter): a system with no descriptor to wait on for
    // its removal looks at gone() now and then while it waits for input,
    // and need not for a port that cannot go.
    virtual bool can_go_away() const { return false; }

    // Whether closing the port releases a break left on (the 8250's
    // driver does): what the end of a run leaves on the wire where the
    // break was not released before it. False where the break stays as
    // last written, or where nobody knows.
    virtual bool close_releases_break() const { return false; }

    // What the port is, in a few words a person knows it by ("16550A
    // UART", "ftdi_sio USB adapter", "simulated port"), for the status
    // line; empty where nothing is known.
    virtual std::string kind() const { return kind_; }
    void set_kind(std::string kind) { kind_ = std::move(kind); }

    // The name the port was opened by, for messages.
    const char* name() const { return name_; }
    void set_name(const char* name) { name_ = name; }

protected:
    // A failure during the run with the system's reason `reason`, in the
    // words every port uses unless it knows better: EX_IOERR.
    PortResult run_failure(const char* reason) const;

private:
    const char* name_ = "port";
    std::string kind_;
};

// A port opened, or why not.
struct PortOpening {
    std::unique_ptr<PortBackend> port;
    int status = 0;          // a sysexits.h status when `port` is empty
    std::string message;  // the reason, in one line, naming the port
    // With a port: a line to show before the run, of something the port
    // could not do but runs without (a lock it could not keep); or empty.
    std::string notice;
};

// An opening that failed with `status` and a formatted one-line reason.
PortOpening refused(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace linepattern
