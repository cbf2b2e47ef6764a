// What every port of the Linux build offers the platform: byte writes to
// I/O port numbers, and, where the port models one, the outputs of the
// device on the wire. The table in posix/port_table.cpp knows them all.
#pragma once

#include <cstdint>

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
};

}  // namespace linepattern
