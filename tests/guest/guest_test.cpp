// SPDX-License-Identifier: MIT
// The program on a real kernel driver and on a real (emulated) 16550: a
// Linux guest under QEMU runs it with each backend, and QEMU logs every
// register write of the guest's serial ports. See run-guest and init.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "guest/frame_rate.h"
#include "guest/guest_console.h"
#include "guest/serial_log.h"
#include "support/expected_frames.h"
#include "support/process.h"
#include "support/vcd_reader.h"

#ifndef LINEPATTERN_STATIC_BINARY
#error "LINEPATTERN_STATIC_BINARY names the program for the guest"
#endif
#ifndef LINEPATTERN_GUEST_FOLDER
#error "LINEPATTERN_GUEST_FOLDER is where the guest's files go"
#endif
#ifndef LINEPATTERN_PTY_MODEM_LINES
#error "LINEPATTERN_PTY_MODEM_LINES names the shim that gives the first port's pty its plug"
#endif
#ifndef LINEPATTERN_CLOCK_STEP
#error "LINEPATTERN_CLOCK_STEP names the helper that steps the guest's clock"
#endif

namespace linepattern {
namespace {

using testing::expected_mcr;
using testing::frames_in_order;
using testing::lcr;
using testing::mcr;
using testing::read_file;
using testing::RegisterWrite;
using testing::runs_as_one;
using testing::writes_per_second;

class Guest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string folder = LINEPATTERN_GUEST_FOLDER;
        guest_.boot(LINEPATTERN_GUEST_SCRIPT, folder,
                    {LINEPATTERN_STATIC_BINARY, folder, LINEPATTERN_CLOCK_STEP, LINEPATTERN_PTY_MODEM_LINES});
        if (guest_.skipped()) return;
        writes_ = testing::parse_serial_log(guest_.file("serial.log"));
        text_ = testing::marker_text(writes_);
    }

    void SetUp() override { LINEPATTERN_REQUIRE_GUEST(guest_); }

    // The LCR and MCR writes of one run, between its markers.
    static std::vector<RegisterWrite> run_writes(const std::string& name) {
        bool found = false;
        const auto writes = testing::line_writes_between(writes_, text_, name, found);
        EXPECT_TRUE(found) << name << ": its markers";
        return writes;
    }

    static std::string console_field(const std::string& kind, const std::string& name) {
        return guest_.field(kind, name);
    }
    static std::string guest_file(const std::string& name) { return guest_.guest_file(name); }

    static testing::BootedGuest guest_;
    static std::vector<RegisterWrite> writes_;
    static std::string text_;
};

testing::BootedGuest Guest::guest_;
std::vector<RegisterWrite> Guest::writes_;
std::string Guest::text_;

// Frames decoded from the lines the MCR values drive.
std::vector<std::uint16_t> frames_on_the_lines(const std::vector<int>& values) {
    std::vector<std::uint16_t> frames;
    for (const testing::DecodedFrame& frame : testing::frames_of_mcr_values(values))
        frames.push_back(frame.value);
    return frames;
}

struct Case {
    const char* run;
    int cycles;
    bool released;  // the program's last LCR write is 0
};

const Case cases[] = {
    {"escape", 1, true},
    {"null", 1, false},
    {"three", 3, true},
};

TEST_F(Guest, TheUartItselfGetsExactlyTheWritesOfTheCycle) {
    for (const Case& c : cases) {
        const std::string name = std::string("io-") + c.run;
        EXPECT_EQ(console_field("status", name), "0") << name;
        EXPECT_EQ(console_field("stderr", name), "") << name;
        const auto writes = run_writes(name);
        ASSERT_FALSE(writes.empty()) << name;
        EXPECT_EQ(writes.front().offset, lcr) << name << ": nothing before the break";
        EXPECT_EQ(writes.front().value, 0x40) << name;
        std::vector<int> mcr_values;
        std::vector<int> lcr_after;
        for (std::size_t i = 1; i < writes.size(); ++i) {
            if (writes[i].offset == mcr) {
                EXPECT_TRUE(lcr_after.empty()) << name << ": an MCR write after the release";
                mcr_values.push_back(writes[i].value);
            } else {
                lcr_after.push_back(writes[i].value);
            }
        }
        EXPECT_EQ(mcr_values, expected_mcr(c.cycles)) << name;
        EXPECT_EQ(lcr_after, c.released ? std::vector<int>{0} : std::vector<int>{}) << name;
    }
}

// The line check on the first port, whose far end has a loopback plug
// (run-guest: QEMU's side of the port is a host pty whose modem lines
// the shim wires DTR to DSR and DCD, RTS to CTS). Through the kernel's
// driver and through the UART's own Modem Status Register the guest
// shows the plug as wired: QEMU's 16550 reports the far end's lines in
// its MSR, so both read DSR and DCD on with DTR, CTS with RTS, nothing
// with the break. At the UART itself the writes are exactly the check's:
// every line off, then each output alone on and off, twice, then the
// closing writes, which change nothing.
TEST_F(Guest, TheLineCheckFindsThePlugThroughTheDriverAndTheUart) {
    for (const char* name : {"check-ttyS0", "check-io"}) {
        EXPECT_EQ(console_field("status", name), "0") << name << ": " << guest_file(std::string(name) + ".err");
        EXPECT_EQ(guest_file(std::string(name) + ".out"),
                  "DTR: followed by DSR, DCD\nRTS: followed by CTS\nTxD: followed by no input line\n")
            << name;
        const std::string err = guest_file(std::string(name) + ".err");
        EXPECT_NE(err.find(": checking DTR: on (1 of 2), inputs DSR, DCD, 0:00:01\n"), std::string::npos) << err;
        EXPECT_NE(err.find(": checking RTS: on (2 of 2), inputs CTS, 0:00:09\n"), std::string::npos) << err;
        EXPECT_NE(err.find(": checking TxD: break on (1 of 2), inputs none, 0:00:05\n"), std::string::npos) << err;
        EXPECT_NE(err.find(": check done, 0:00:13, break off"), std::string::npos) << err;
    }
    std::vector<std::pair<int, int>> writes;
    for (const RegisterWrite& write : run_writes("check-io")) writes.emplace_back(write.offset, write.value);
    std::vector<std::pair<int, int>> expected = {{lcr, 0}, {mcr, 0}};
    for (int round = 0; round < 2; ++round) {
        const std::vector<std::pair<int, int>> states = {{mcr, 1}, {mcr, 0}, {mcr, 2}, {mcr, 0}, {lcr, 0x40}, {lcr, 0}};
        expected.insert(expected.end(), states.begin(), states.end());
    }
    expected.insert(expected.end(), {{lcr, 0}, {mcr, 0}});
    EXPECT_EQ(writes, expected);
}

TEST_F(Guest, TheKernelDriverGetsTheSameLineLevels) {
    for (const Case& c : cases) {
        const std::string name = std::string("tty-") + c.run;
        EXPECT_EQ(console_field("status", name), "0") << name;
        EXPECT_EQ(console_field("stderr", name), "") << name;
        const auto writes = run_writes(name);
        std::size_t start = 0;
        while (start < writes.size() && !(writes[start].offset == lcr && writes[start].value == 0x40))
            ++start;
        ASSERT_LT(start, writes.size()) << name << ": no break";
        std::vector<int> mcr_values;
        std::size_t release = writes.size();  // the first LCR write after the break
        for (std::size_t i = start + 1; i < writes.size(); ++i) {
            if (writes[i].offset == lcr) {
                release = std::min(release, i);
            } else if (release == writes.size()) {
                mcr_values.push_back(writes[i].value);
            }
        }
        const std::vector<int> expected = runs_as_one(expected_mcr(c.cycles));
        ASSERT_GE(mcr_values.size(), expected.size()) << name;
        EXPECT_EQ(std::vector<int>(mcr_values.begin(), mcr_values.begin() + static_cast<long>(expected.size())),
                  expected)
            << name;
        // What follows is the driver closing the port: without HUPCL it
        // leaves DTR and RTS asserted.
        for (std::size_t i = expected.size(); i < mcr_values.size(); ++i)
            EXPECT_EQ(mcr_values[i], 3) << name << ": the close dropped a line";
        std::vector<std::uint16_t> frames = frames_on_the_lines(mcr_values);
        ASSERT_EQ(frames.size(), 4u * static_cast<unsigned>(c.cycles)) << name;
        for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames_in_order[i % 4]);
        // The release is written with the cycle's end; at the end of input
        // only the close clears the break (a known difference of the
        // platform), after the program's last MCR write.
        ASSERT_LT(release, writes.size()) << name;
        EXPECT_EQ(writes[release].value, 0) << name;
    }
}

TEST_F(Guest, StartedThroughSudoTheProgramGivesUpRootAfterIoperm) {
    EXPECT_EQ(console_field("status", "io-sudo"), "0");
    EXPECT_EQ(console_field("stderr", "io-sudo"), "");
    EXPECT_NE(guest_.console().find("@@owner 1234:2345@@"), std::string::npos)
        << "the trace, made after ioperm, belongs to the user";
    std::vector<int> mcr_values;
    for (const RegisterWrite& write : run_writes("io-sudo"))
        if (write.offset == mcr) mcr_values.push_back(write.value);
    EXPECT_EQ(mcr_values, expected_mcr(1)) << "the cycle, written with root given up";
}

// A file capability, cap_sys_rawio, lets a user drive the UART without
// root; the user's trace is the user's, and without it permission is
// denied with the reason.
TEST_F(Guest, AFileCapabilityLetsAUserDriveTheUart) {
    EXPECT_EQ(console_field("status", "io-cap"), "0");
    EXPECT_EQ(console_field("stderr", "io-cap"), "");
    std::vector<int> mcr_values;
    for (const RegisterWrite& write : run_writes("io-cap"))
        if (write.offset == mcr) mcr_values.push_back(write.value);
    EXPECT_EQ(mcr_values, expected_mcr(1)) << "the cycle, written by the user";
    EXPECT_NE(guest_.console().find("@@owner-cap 1234:2345@@"), std::string::npos) << "the trace is the user's";
    EXPECT_EQ(console_field("status", "io-nocap"), "77");
    EXPECT_EQ(console_field("stderr", "io-nocap"),
              "linepattern: io: permission denied: port I/O needs root or CAP_SYS_RAWIO");
    EXPECT_TRUE(run_writes("io-nocap").empty()) << "nothing written without the right";
}

int syscall_count(const std::string& strace, const std::string& name) {
    std::istringstream lines(strace);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        if (fields.size() >= 5 && fields.back() == name) return std::stoi(fields[3]);
    }
    return 0;
}

TEST_F(Guest, FiguresOfEachBackend) {
    const double tty_rate = writes_per_second(guest_file("tty.vcd"));
    const double io_rate = writes_per_second(guest_file("io.vcd"));
    const std::string tty_strace = guest_file("strace-ttyS0");
    const std::string io_strace = guest_file("strace-io");
    const int tty_ioctls = syscall_count(tty_strace, "ioctl");
    const int io_ioctls = syscall_count(io_strace, "ioctl");
    // The pauses' sleeps aside (they go with the clock's hundredths, not
    // the writes), and the signal handlers' set-up, two calls a signal.
    const int io_total = syscall_count(io_strace, "total") - syscall_count(io_strace, "clock_nanosleep") -
                         syscall_count(io_strace, "rt_sigaction");
    std::printf("register writes per second in the guest (traced): tty %.0f, io %.0f (io/tty %.2f)\n",
                tty_rate, io_rate, io_rate / tty_rate);
    std::printf("one cycle, 194 register writes (143 that change a register): tty %d ioctl calls, io %d ioctl calls, %d other system calls in all\n",
                tty_ioctls, io_ioctls, io_total);
    RecordProperty("tty_writes_per_second", static_cast<int>(tty_rate));
    RecordProperty("io_writes_per_second", static_cast<int>(io_rate));
    EXPECT_GT(tty_rate, 0);
    EXPECT_GT(io_rate, 0);
    // One ioctl per register write that changes its register (of a
    // cycle's 194, the break, 141 MCR writes and the release), and a
    // handful to set the port up; none at all for port I/O.
    EXPECT_GE(tty_ioctls, 143);
    EXPECT_LE(tty_ioctls, 143 + 8);
    EXPECT_EQ(io_ioctls, 0);
    EXPECT_LT(io_total, 60) << "port I/O makes no system call per write";
}

// The guest's console is on its second port: by any name it is refused
// with 69 before anything of it changes, and marked in the port list.
TEST_F(Guest, TheSystemConsoleIsRefusedByAnyName) {
    for (const char* name : {"console-port", "console-device", "console-link"}) {
        EXPECT_EQ(console_field("status", name), "69") << name;
        EXPECT_NE(console_field("stderr", name).find(": is the system console; name another port"), std::string::npos)
            << name << ": " << console_field("stderr", name);
    }
    const std::size_t listed = guest_.console().find("@@list-console /dev/ttyS1  16550A UART (serial)  ");
    ASSERT_NE(listed, std::string::npos) << guest_.console();
    EXPECT_EQ(guest_.console().find("  system console@@", listed),
              guest_.console().find("@@", listed + 2) - std::string("  system console").size())
        << "the console's line ends in its mark";
    EXPECT_NE(guest_.console().find("@@done@@"), std::string::npos) << "the console still works after them";
}

// The console by the device that was opened (/dev/tty of a session on
// it), and where /proc hides it (read from sysfs); where /sys is hidden
// too the console cannot be known, and every port is refused, before it
// is opened. No run changes a line: no break, no other word format, no
// DTR or RTS other than the console's own (the only line writes between
// the markers are the console's settings put back by drain).
TEST_F(Guest, TheConsoleIsRefusedAsDevTtyAndWhereProcAndSysHideIt) {
    const std::string console = ": is the system console; name another port (linepattern --list-ports shows them)";
    const std::string unknown =
        ": cannot tell whether it is the system console (neither /proc/consoles nor /sys/class/tty/console/active "
        "can be read); let the program read one of them (for a systemd service: ProcSubset=all, /sys not "
        "inaccessible)";
    const struct {
        const char* run;
        const char* port;
        const std::string& refusal;
    } cases[] = {
        {"console-tty", "/dev/tty", console},
        {"console-noproc", "/dev/ttyS1", console},
        {"console-hidden", "/dev/ttyS1", unknown},
        {"other-hidden", "/dev/ttyS0", unknown},
        {"console-tty-hidden", "/dev/tty", unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(console_field("status", c.run), "69") << c.run;
        EXPECT_EQ(console_field("stderr", c.run), std::string("linepattern: ") + c.port + c.refusal) << c.run;
        const auto writes = run_writes(c.run);
        int first_mcr = -1;
        for (const RegisterWrite& write : writes) {
            if (write.offset == lcr) {
                EXPECT_EQ(write.value & 0x40, 0) << c.run << ": a break";
                EXPECT_EQ(write.value & 0x03, 0x03) << c.run << ": LCR " << write.value << ", not the console's 8 bits";
            } else {
                if (first_mcr < 0) first_mcr = write.value;
                EXPECT_EQ(write.value, first_mcr) << c.run << ": DTR or RTS changed";
            }
        }
    }
    EXPECT_NE(guest_.console().find("@@done@@"), std::string::npos) << "the console still works after them";
}

// With /sys hidden the lock is still named by the device's kernel name
// (found from its node in /dev), and holds the run's process.
TEST_F(Guest, WithSysHiddenTheLockKeepsTheKernelsName) {
    EXPECT_EQ(console_field("lock", "nosys"), "LCK..ttyS0") << "the only lock, by the kernel's name";
    const std::string pid = console_field("pid", "nosys");
    ASSERT_FALSE(pid.empty());
    EXPECT_EQ(console_field("holder", "nosys"), pid);
}

// Milliseconds from "SECONDS.NANOSECONDS" (nine decimals) to `to`; 0 if
// either is not such a time.
std::int64_t ms_between(const std::string& from, const std::string& to) {
    const std::regex time(R"(([0-9]+)\.([0-9]{9}))");
    std::smatch a, b;
    if (!std::regex_match(from, a, time) || !std::regex_match(to, b, time)) return 0;
    return (std::stoll(b[1].str()) - std::stoll(a[1].str())) * 1000 +
           (std::stoll(b[2].str()) - std::stoll(a[2].str())) / 1'000'000;
}

// The wall clock set back an hour while the program slept in a pause
// (guest's init): the step cancels the sleep and that pause ends at once,
// as the driver's test ends it at a reading below its start; the cycle
// goes on at its pace. An absolute sleep that a step did not end would
// have lasted the hour, and a relative one its length. The helper steps
// the clock as the program goes to sleep, so the step lies in a pause.
// Frames are cut every sixteen bits, not at rests: the pause the step
// ends may be as short as the rests within a frame.
TEST_F(Guest, AClockSetBackEndsThePauseItSleptInAtOnce) {
    EXPECT_EQ(console_field("status", "clock-step-helper"), "0") << console_field("stderr", "clock-step-helper");
    EXPECT_EQ(console_field("status", "clock-step"), "143");
    const std::string trace = guest_file("step.vcd");
    auto frames = testing::decode_frames(testing::parse_vcd(trace), 0);
    if (!frames.empty() && frames.back().bits != 16) frames.pop_back();  // cut short by the signal
    ASSERT_GE(frames.size(), 12u) << "two seconds of frames, one of them after the step";
    std::uint64_t shortest = UINT64_MAX;
    std::size_t short_pauses = 0, after = 0;  // after: the frame that ended the short pause
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].value, frames_in_order[i % 4]) << i;
        if (i == 0) continue;
        const std::uint64_t rest = frames[i].first_edge - frames[i - 1].last_edge;
        shortest = std::min(shortest, rest);
        if (rest < 90 * testing::trace_units_per_ms) {
            ++short_pauses;
            after = i;
        }
        EXPECT_LT(rest, 200 * testing::trace_units_per_ms) << "no pause lasts past its length: " << i;
    }
    // Where the step lay by the wall clock, which the trace's time 0 is
    // given on: near, not exact, for the two clocks are read apart.
    std::smatch zero;
    std::regex_search(trace, zero, std::regex(R"(\$comment time 0 is ([0-9.]+) s after)"));
    EXPECT_EQ(short_pauses, 1u) << "the pause the step fell in, ended at once; the shortest rest "
                                << shortest / testing::trace_units_per_ms << " ms, the step near "
                                << ms_between(zero.size() > 1 ? zero[1].str() : "", console_field("at", "clock-step"))
                                << " ms, the short pause at "
                                << (after == 0 ? 0 : frames[after - 1].last_edge / testing::trace_units_per_ms)
                                << " ms";
}

// A machine without a serial port: --list-ports prints nothing, and says
// so to a person on standard error.
TEST_F(Guest, ListingNoPortsSaysSo) {
    EXPECT_NE(guest_.console().find("@@list-none-status 0@@"), std::string::npos);
    EXPECT_NE(guest_.console().find("@@list-none-out @@"), std::string::npos);
    EXPECT_NE(guest_.console().find("@@list-none-err linepattern: no serial ports found@@"), std::string::npos);
}

}  // namespace
}  // namespace linepattern
