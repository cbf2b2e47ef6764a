// SPDX-License-Identifier: MIT
// The port interface: what every port offers the platform. Byte writes
// to I/O port numbers, the outputs of the device on the wire where the
// port models one, and an end that completes whatever the port keeps.
// The table of each system (port_table_linux.cpp, port_table_windows.cpp)
// knows every port; the trace wraps any of
// them (trace/tracing_port.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace linepattern {

// The outputs of a device on the wire: bit i of `values` is output Qi,
// meaningful where bit i of `known` is set.
struct DeviceOutputs {
    std::uint16_t values = 0;
    std::uint16_t known = 0;
};

class PortBackend {
public:
    virtual ~PortBackend() = default;

    // Writes one byte to an I/O port number. Returns 0, or the errno value
    // of a failure (a port write on the PC cannot fail; a serial device
    // can vanish under the program).
    virtual int write_port(std::uint16_t port, std::uint8_t value) = 0;

    // The outputs of the device on the wire, if this port models one.
    virtual bool device_outputs(DeviceOutputs& outputs) const {
        (void)outputs;
        return false;
    }

    // The end of the run: completes what the port keeps. Returns 0 or an
    // errno value.
    virtual int finish() { return 0; }

    // The run is in a pause: a moment to write out what the port keeps,
    // costing the bit clock nothing. Returns 0 or an errno value.
    virtual int idle() { return 0; }

    // One line that says what failed, for an error that write_port or
    // finish returned, and the sysexits status it ends the program with.
    virtual std::string describe_failure(int error) const;
    virtual int failure_status(int error) const;

    // A descriptor that reports POLLHUP or POLLERR once the port has gone
    // (a USB adapter unplugged), for a POSIX platform to wait on beside
    // its input; -1 for a port that cannot go, or on Windows.
    virtual int watch_descriptor() const { return -1; }

    // Whether the port has gone away (a USB adapter unplugged), looked at
    // without waiting: 0, or the error its removal is described by.
    virtual int gone() const { return 0; }

    // The name the port was opened by, for messages.
    const char* name() const { return name_; }
    void set_name(const char* name) { name_ = name; }

private:
    const char* name_ = "port";
};

// A port opened, or why not.
struct PortOpening {
    std::unique_ptr<PortBackend> port;
    int status = 0;          // a sysexits.h status when `port` is empty
    std::string message;  // the reason, in one line, naming the port
};

// An opening that failed with `status` and a formatted one-line reason.
PortOpening refused(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace linepattern
