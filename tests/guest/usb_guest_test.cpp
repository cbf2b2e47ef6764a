// SPDX-License-Identifier: MIT
// The program on a USB serial adapter through the guest kernel's own
// driver: QEMU's emulated FTDI chip on xHCI, ftdi_sio in a Linux guest,
// and every control transfer the driver sends logged by QEMU. See
// run-usb-guest and usb-init.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "guest/frame_rate.h"
#include "guest/guest_console.h"
#include "guest/usb_log.h"
#include "support/expected_frames.h"
#include "support/frame_decoder.h"
#include "support/process.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using testing::read_file;
using testing::writes_per_second;

using testing::data_break;
using testing::parse_usb_log;
using testing::reset;
using testing::set_data;
using testing::set_modem_control;
using testing::Transfer;

// The MCR values of `cycles` cycles, with equal ones in a row as one.
std::vector<int> expected_line_states(int cycles) { return testing::runs_as_one(testing::expected_mcr(cycles)); }

class UsbGuest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string folder = LINEPATTERN_USB_GUEST_FOLDER;
        guest_.boot(LINEPATTERN_USB_GUEST_SCRIPT, folder, {LINEPATTERN_STATIC_BINARY, folder, LINEPATTERN_STAND_IN});
        if (guest_.skipped()) return;
        const std::string log = guest_.file("usb.log");
        runs_ = runs_of(parse_usb_log(log, 0));
        uhci_runs_ = runs_of(parse_usb_log(log, 1));
    }

    static std::vector<std::vector<Transfer>> runs_of(const std::vector<Transfer>& transfers) {
        return testing::marked_runs(transfers);
    }

    static std::string guest_file(const std::string& name) { return guest_.guest_file(name); }

    void SetUp() override { LINEPATTERN_REQUIRE_GUEST(guest_); }

    static std::string console_field(const std::string& kind, const std::string& name) {
        return guest_.field(kind, name);
    }

    static testing::BootedGuest guest_;
    static std::vector<std::vector<Transfer>> runs_, uhci_runs_;
};

testing::BootedGuest UsbGuest::guest_;
std::vector<std::vector<Transfer>> UsbGuest::runs_, UsbGuest::uhci_runs_;

struct Case {
    const char* name;
    int cycles;
    bool released;  // Escape: the break is released; the end of input holds it
};

// The runs of usb-init with a marker pair each, in its order.
const Case cases[] = {
    {"usb-escape", 1, true},
    {"usb-null", 1, false},
    {"usb-three", 3, true},
};

TEST_F(UsbGuest, OnlyLineChangesGoOutOneTransferEach) {
    ASSERT_GE(runs_.size(), 3u) << "a marked run for each case";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto& run = runs_[i];
        EXPECT_EQ(console_field("status", c.name), "0") << c.name;
        EXPECT_EQ(console_field("stderr", c.name), "") << c.name;
        // From the break on: the modem-control transfers, up to the release.
        std::size_t at = 0;
        while (at < run.size() && !(run[at].request == set_data && (run[at].value & data_break))) ++at;
        ASSERT_LT(at, run.size()) << c.name << ": the break is set before the first bit";
        std::vector<int> states;
        bool released = false;
        for (++at; at < run.size(); ++at) {
            // The next open (the marker's) begins with a reset: the run's
            // own transfers end there.
            if (run[at].request == reset) break;
            if (run[at].request == set_data) {
                released = (run[at].value & data_break) == 0;
                break;
            }
            if (run[at].request != set_modem_control) continue;
            // Bits 8 and 9: DTR and RTS are both set each time.
            EXPECT_EQ(run[at].value & 0x300, 0x300) << c.name;
            states.push_back(run[at].value & 3);
        }
        EXPECT_EQ(states, expected_line_states(c.cycles)) << c.name << ": the cycle's line states, only changes";
        for (std::size_t k = 1; k < states.size(); ++k) EXPECT_NE(states[k], states[k - 1]) << c.name << " at " << k;
        const auto frames = testing::frames_of_mcr_values(states);
        EXPECT_EQ(frames.size(), 4u * static_cast<unsigned>(c.cycles)) << c.name;
        EXPECT_EQ(released, c.released) << c.name << (c.released ? ": released after Escape"
                                                                 : ": held at the end of input, and after the close");
    }
    // A steady cycle is 140 transfers, the first 141 (from the line state found).
    EXPECT_EQ(expected_line_states(1).size(), 141u);
    EXPECT_EQ(expected_line_states(3).size(), 141u + 2 * 140);
}

// Unplugged while frames are sent, and while the stop test waits for
// input that never comes: either way the run ends at once, saying so.
TEST_F(UsbGuest, UnpluggedTheRunEndsSayingSoAndAPluggedBackAdapterWorks) {
    for (const char* name : {"usb-unplug-cycle", "usb-unplug-waiting"}) {
        EXPECT_EQ(console_field("status", name), "74") << name;
        // ENODEV or EIO, as the driver is caught in its disconnect.
        const std::string said = console_field("stderr", name);
        const std::string head = "linepattern: /dev/ttyUSB0: the port went away (unplugged?): ";
        EXPECT_TRUE(said == head + "No such device" || said == head + "Input/output error") << name << ": " << said;
        // In hundredths of a second from the device's going to the program's end.
        const std::string noticed = console_field("noticed", name);
        ASSERT_FALSE(noticed.empty()) << name;
        EXPECT_LE(std::stoi(noticed), 50) << name << ": within half a second";
    }
    EXPECT_EQ(console_field("state", "usb-unplug-waiting"), "7 0x2 0xffffffff") << "it waited for input";
    EXPECT_EQ(console_field("status", "usb-back"), "0") << "a new run after the adapter is back";
    EXPECT_EQ(console_field("stderr", "usb-back"), "");
}

TEST_F(UsbGuest, ListPortsShowsTheAdapterAndTheRealUartsOnly) {
    EXPECT_NE(guest_.console().find("@@list-status 0@@"), std::string::npos);
    EXPECT_NE(guest_.console().find("@@list PORT          KIND"), std::string::npos) << "the heading, aligned";
    EXPECT_NE(guest_.console().find("@@list /dev/ttyUSB0  USB adapter (ftdi_sio) 0403:6001 QEMU QEMU USB SERIAL"),
              std::string::npos)
        << guest_.console();
    EXPECT_NE(guest_.console().find("@@list /dev/ttyS0  "), std::string::npos);
    EXPECT_NE(guest_.console().find("@@list /dev/ttyS1  "), std::string::npos);
    EXPECT_EQ(guest_.console().find("@@list /dev/ttyS2"), std::string::npos) << "a placeholder";
    EXPECT_EQ(guest_.console().find("@@list /dev/ttyS3"), std::string::npos) << "a placeholder";
}

TEST_F(UsbGuest, APortWithNoUartBehindItPointsToListPorts) {
    EXPECT_EQ(console_field("status", "ttyS3"), "69");
    EXPECT_EQ(console_field("stderr", "ttyS3"),
              "linepattern: /dev/ttyS3: no UART at this port; linepattern --list-ports shows those there are");
}

// SIGTERM in the middle of a frame (usb-init sends it while the program
// is in a register write): the device gets the rest of that frame, so
// that it holds a frame and never a part of one, and then the program
// dies by the signal.
TEST_F(UsbGuest, ASignalInAFrameEndsTheRunAtTheEndOfTheFrame) {
    // usb-init's marked runs on UHCI: figures, stand-in, then the signalled ones.
    ASSERT_EQ(uhci_runs_.size(), 5u);
    for (int run = 0; run < 3; ++run) {
        const std::string name = "usb-signalled-" + std::to_string(run + 1);
        EXPECT_EQ(console_field("status", name), "143") << name << ": death by SIGTERM";
        EXPECT_EQ(console_field("stderr", name), "") << name;
        testing::FrameDecoder decoder;
        std::vector<std::uint16_t> frames;
        bool in_break = false;
        std::uint64_t step = 0;
        for (const Transfer& transfer : uhci_runs_[2 + static_cast<std::size_t>(run)]) {
            if (transfer.request == set_data) in_break = (transfer.value & data_break) != 0;
            if (!in_break || transfer.request != set_modem_control) continue;
            if (const auto frame = decoder.mcr(++step, static_cast<unsigned>(transfer.value & 3))) {
                frames.push_back(frame->value);
            }
        }
        ASSERT_GE(frames.size(), 4u) << name << ": the whole cycle sent before the signal";
        for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], testing::frames_in_order[i % 4]) << name;
        const auto partial = decoder.finish();
        EXPECT_FALSE(partial.has_value()) << name << ": " << partial->bits << " bits of a frame";
    }
}

// Control transfers from the break to its release, by request.
int transfers_of(const std::vector<Transfer>& run, int request) {
    int count = 0;
    bool in_break = false;
    for (const Transfer& transfer : run) {
        if (transfer.request == set_data) {
            if (in_break && !(transfer.value & data_break)) break;
            in_break = (transfer.value & data_break) != 0;
            continue;
        }
        count += in_break && transfer.request == request;
    }
    return count;
}

// Side by side in one run, on each host controller: the program against
// a stand-in that does what a typical bit-bang tool does (TIOCMGET, then
// TIOCMSET, for every write). Figures for the README.
TEST_F(UsbGuest, FiguresAgainstATypicalBitBangTool) {
    // usb-init's marked runs on xHCI: escape, null, three, back, figures, stand-in.
    ASSERT_EQ(runs_.size(), 6u);
    ASSERT_EQ(uhci_runs_.size(), 5u);
    const struct {
        const char* bus;
        const std::vector<Transfer>& program;
        const std::vector<Transfer>& stand_in;
    } buses[] = {{"xhci", runs_[4], runs_[5]}, {"uhci", uhci_runs_[0], uhci_runs_[1]}};
    for (const auto& b : buses) {
        const int program_transfers = transfers_of(b.program, set_modem_control);
        const int stand_in_transfers =
            transfers_of(b.stand_in, set_modem_control) + transfers_of(b.stand_in, 0xC005);
        const double program_rate = writes_per_second(guest_file(std::string(b.bus) + ".vcd"));
        const std::string stand_in_field = console_field("stand-in", b.bus);
        ASSERT_FALSE(stand_in_field.empty()) << b.bus;
        const double stand_in_rate = std::stod(stand_in_field);
        std::printf("%s: one cycle: program %d control transfers, %.0f register writes/s; "
                    "stand-in %d transfers, %.0f writes/s (%.2f times)\n",
                    b.bus, program_transfers, program_rate, stand_in_transfers, stand_in_rate,
                    program_rate / stand_in_rate);
        EXPECT_EQ(program_transfers, 141) << b.bus << ": only changes, from the line state found";
        EXPECT_EQ(stand_in_transfers, 384) << b.bus << ": two a write";
        EXPECT_GT(program_rate, 0) << b.bus;
        EXPECT_GT(stand_in_rate, 0) << b.bus;
    }
}

}  // namespace
}  // namespace linepattern
