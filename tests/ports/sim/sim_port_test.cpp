// SPDX-License-Identifier: MIT
#include "ports/sim/sim_port.h"

#include <gtest/gtest.h>

#include "driver/bit_clock.h"
#include "driver/drive_cycle.h"
#include "support/recording_port.h"

namespace linepattern {
namespace {

using testing::RegisterWriter;

DeviceOutputs outputs_of(const SimPort& port) {
    DeviceOutputs outputs;
    EXPECT_TRUE(port.device_outputs(outputs));
    return outputs;
}

// The simulated port driven with the driver's own bit clock, the lines
// modelled as the platform models them.
class SimulatedPort : public ::testing::Test {
protected:
    void SetUp() override { port_address = 1019.0f; }
    SimPort port;
    RegisterWriter platform{port};
};

TEST_F(SimulatedPort, NothingOfTheDeviceIsKnownUntilTheClockMoves) {
    EXPECT_EQ(outputs_of(port).known, 0);
    write_line_control(platform, lcr_break_on);
    EXPECT_FALSE(platform.last.failed());
    EXPECT_EQ(outputs_of(port).known, 0) << "the break shifts nothing in";
}

// The first bit shifted in ends up as Q15, whichever the frame.
TEST_F(SimulatedPort, DeviceHoldsEachFrameAfterItsSixteenthPulse) {
    for (const PatternFrame& frame : frame_table) {
        send_frame(platform, frame);
        const DeviceOutputs outputs = outputs_of(port);
        EXPECT_EQ(outputs.known, 0xFFFF);
        EXPECT_EQ(outputs.values, frame.bits);
    }
}

// From an unknown DTR level the first write may or may not be an edge:
// the device's state is unknown until sixteen real edges have followed.
TEST_F(SimulatedPort, AnUncertainFirstEdgeLeavesOnlyTheBitsShiftedSinceKnown) {
    send_one_bit(platform);  // unknown -> 3 is no edge we can count; then 2, 3 is one
    EXPECT_EQ(outputs_of(port).known, 0x0001);
    EXPECT_EQ(outputs_of(port).values & 1, 1);
    send_zero_bit(platform);
    EXPECT_EQ(outputs_of(port).known, 0x0003);
    EXPECT_EQ(outputs_of(port).values & 3, 2);
}

// With DTR low before the first bit, the first write is a rising edge
// the device takes as a bit of its own, ahead of the first bit's pulse:
// two bits shifted in where, from an unknown DTR, only one is known.
TEST_F(SimulatedPort, DtrLowBeforehandGivesOneExtraEdge) {
    platform.write_port(mcr_port, 0);
    send_zero_bit(platform);  // 1 (the extra edge, RTS low), 0, 1 (the bit)
    EXPECT_EQ(outputs_of(port).known, 0x0003) << "two edges, both from known lines";
    EXPECT_EQ(outputs_of(port).values & 3, 0);
    send_one_bit(platform);
    EXPECT_EQ(outputs_of(port).known, 0x0007);
    EXPECT_EQ(outputs_of(port).values & 7, 1);
    // Sixteen bits more push the extra bit out of the top: the device holds the frame.
    send_frame(platform, PatternFrame{0x7FFE});
    EXPECT_EQ(outputs_of(port).values, 0x7FFE);
}

// Bare, the simulated port reads no inputs; with its loopback plug, DSR
// and DCD follow DTR and CTS follows RTS, and nothing follows the break.
TEST(SimulatedPortInputs, TheLoopbackPlugWiresDtrToDsrAndDcdAndRtsToCts) {
    const struct {
        std::uint8_t mcr, lcr;
        std::uint8_t inputs;
    } cases[] = {
        {0, 0, 0},
        {mcr_dtr, 0, input_dsr | input_dcd},
        {mcr_rts, 0, input_cts},
        {mcr_dtr | mcr_rts, 0, input_dsr | input_dcd | input_cts},
        {0, lcr_break, 0},
    };
    for (const auto& c : cases) {
        SimPort plugged(true);
        SimPort bare;
        for (SimPort* port : {&plugged, &bare}) {
            RegisterWriter writer{*port};
            writer.write_port(lcr_port, c.lcr);
            writer.write_port(mcr_port, c.mcr);
        }
        std::uint8_t inputs = 0xFF;
        EXPECT_TRUE(plugged.reads_inputs());
        EXPECT_FALSE(plugged.read_inputs(inputs).failed());
        EXPECT_EQ(inputs, c.inputs) << int{c.mcr} << " " << int{c.lcr};
        EXPECT_FALSE(bare.reads_inputs());
        EXPECT_FALSE(bare.read_inputs(inputs).failed());
        EXPECT_EQ(inputs, 0);
    }
}

}  // namespace
}  // namespace linepattern
