// SPDX-License-Identifier: MIT
#include "ports/port_table.h"

#include <gtest/gtest.h>
#include <sysexits.h>
#include <unistd.h>

#include <string>

#include "support/process.h"
#include "support/recording_port.h"

namespace linepattern {
namespace {

int no_rights_to_give_up(char*, std::size_t) { return 0; }

// Every build has sim, opened by the table itself, named as asked, and
// known by its name: no file to compare a trace with, no rights needed.
TEST(PortTable, SimIsEveryBuildsOwnAndNeedsNothing) {
    PortOpening opening = open_port("sim", nullptr, no_rights_to_give_up);
    ASSERT_NE(opening.port, nullptr) << opening.message;
    EXPECT_STREQ(opening.port->name(), "sim");
    DeviceOutputs outputs;
    EXPECT_TRUE(opening.port->device_outputs(outputs)) << "the simulated port models a device";
    EXPECT_EQ(device_path_of("sim"), nullptr);
    EXPECT_FALSE(needs_rights_to_open("sim"));
}

// sim:loopback is the same port with a loopback plug on it: it reads
// inputs, through the trace too; the bare one reads none.
TEST(PortTable, SimWithALoopbackPlugReadsInputsTracedOrNot) {
    testing::TemporaryFolder folder;
    const std::string trace = folder.path("t.vcd");
    for (const char* trace_path : {static_cast<const char*>(nullptr), trace.c_str()}) {
        PortOpening opening = open_port("sim:loopback", trace_path, no_rights_to_give_up);
        ASSERT_NE(opening.port, nullptr) << opening.message;
        EXPECT_STREQ(opening.port->name(), "sim:loopback");
        EXPECT_TRUE(opening.port->reads_inputs());
        testing::RegisterWriter platform{*opening.port};
        platform.write_port(mcr_port, mcr_rts);
        std::uint8_t inputs = 0;
        EXPECT_FALSE(opening.port->read_inputs(inputs).failed());
        EXPECT_EQ(inputs, input_cts);
        EXPECT_FALSE(opening.port->finish().failed());
        EXPECT_EQ(device_path_of("sim:loopback"), nullptr);
        PortOpening bare = open_port("sim", trace_path, no_rights_to_give_up);
        ASSERT_NE(bare.port, nullptr);
        EXPECT_FALSE(bare.port->reads_inputs());
        EXPECT_FALSE(bare.port->finish().failed());
    }
}

// On Linux the table's names are matched exactly: SIM may be a file's
// path, and is the system's (Windows, whose names are case-insensitive,
// takes it for sim: system_ports_windows_test.cpp).
TEST(PortTable, OnLinuxSimInAnotherCaseIsAPath) {
    for (const char* name : {"SIM", "Sim", "IO"}) {
        EXPECT_STREQ(device_path_of(name), name) << name;
        const PortOpening opening = open_port(name, nullptr, no_rights_to_give_up);
        EXPECT_EQ(opening.port, nullptr) << name << " is no file here";
        EXPECT_EQ(opening.message.rfind(std::string(name) + ": ", 0), 0u) << opening.message;
    }
}

// Any name the table does not know goes to the system's own ports, which
// refuse a port that is not there with its name and what to do.
TEST(PortTable, ANameItDoesNotKnowIsTheSystemsToRefuse) {
    const char* name = "no-such-port-here";
    const PortOpening opening = open_port(name, nullptr, no_rights_to_give_up);
    EXPECT_EQ(opening.port, nullptr);
    EXPECT_EQ(opening.status, EX_UNAVAILABLE);
    EXPECT_EQ(opening.message.rfind(std::string(name) + ": ", 0), 0u) << opening.message;
    EXPECT_FALSE(needs_rights_to_open(name));
}

// The trace wraps whatever the table opened, once, and keeps its name.
TEST(PortTable, ATracedPortKeepsItsNameAndWritesItsTrace) {
    testing::TemporaryFolder folder;
    const std::string trace = folder.path("t.vcd");
    PortOpening opening = open_port("sim", trace.c_str(), no_rights_to_give_up);
    ASSERT_NE(opening.port, nullptr) << opening.message;
    EXPECT_STREQ(opening.port->name(), "sim");
    testing::RegisterWriter platform{*opening.port};
    platform.write_port(lcr_port, 0x40);
    EXPECT_FALSE(platform.last.failed());
    EXPECT_FALSE(opening.port->finish().failed());
    EXPECT_NE(testing::read_file(trace).find("$enddefinitions"), std::string::npos);
    EXPECT_EQ(opening.port->kind(), "simulated port") << "the trace says what the port it wraps is";
}

// The names the table knows are never taken as others; on Linux any
// other bare name that is no file here is the device under /dev.
TEST(PortTable, TakesOnlyTheSystemsOtherNamesAsOthers) {
    EXPECT_EQ(port_taken_as("sim"), "sim");
    EXPECT_EQ(port_taken_as("io"), "io");
    EXPECT_EQ(port_taken_as("/dev/ttyUSB0"), "/dev/ttyUSB0");
    if (access("null", F_OK) != 0) {
        EXPECT_EQ(port_taken_as("null"), "/dev/null");
    }
    EXPECT_EQ(open_port("sim", nullptr, no_rights_to_give_up).port->kind(), "simulated port");
}

}  // namespace
}  // namespace linepattern
