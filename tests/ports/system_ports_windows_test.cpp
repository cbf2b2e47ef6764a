// SPDX-License-Identifier: MIT
// The Windows build's port table: sim in any case, as Windows takes its
// names, and every other name the COM port's, as written.
#include <gtest/gtest.h>
#include <sysexits.h>

#include <string>

#include "ports/port_table.h"

namespace linepattern {
namespace {

int no_rights_to_give_up(char*, std::size_t) { return 0; }

TEST(WindowsPorts, SimInAnyCaseIsTheSimulatedPortNamedAsWritten) {
    for (const char* name : {"sim", "SIM", "Sim", "sIM"}) {
        PortOpening opening = open_port(name, nullptr, no_rights_to_give_up);
        ASSERT_NE(opening.port, nullptr) << name << ": " << opening.message;
        DeviceOutputs outputs;
        EXPECT_TRUE(opening.port->device_outputs(outputs)) << name << " is the simulated port";
        EXPECT_STREQ(opening.port->name(), name);
        EXPECT_EQ(device_path_of(name), nullptr);
    }
}

// Names that are neither sim nor a COM port are refused with what to
// name instead, as written; none is a file's path to compare a trace with.
TEST(WindowsPorts, AnyOtherNameIsTheComPortsToRefuse) {
    for (const char* name : {"simx", "sim:", "\\\\.\\sim", "si", "LPT1", "COM", "\\\\.\\", "COM5::", "C:\\sim"}) {
        const PortOpening opening = open_port(name, nullptr, no_rights_to_give_up);
        EXPECT_EQ(opening.port, nullptr) << name;
        EXPECT_EQ(opening.status, EX_UNAVAILABLE) << name;
        EXPECT_EQ(opening.message, std::string(name) + ": no such port; name one of COM1 to COM256, or sim");
        EXPECT_EQ(device_path_of(name), nullptr) << name;
    }
}

}  // namespace
}  // namespace linepattern
