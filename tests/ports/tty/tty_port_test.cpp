// SPDX-License-Identifier: MIT
#include "ports/tty/tty_port.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ports/uart_lines.h"
#include "ports/tty/fake_serial_calls.h"
#include "support/expected_frames.h"
#include "support/process.h"

namespace linepattern {
namespace {

using testing::FakeSerialCalls;

TEST(TtyPort, OpensExclusivelyAndSetsTheLineFormatLeavingTheBaudRate) {
    FakeSerialCalls kernel;
    cfsetispeed(&kernel.found, B1200);
    cfsetospeed(&kernel.found, B1200);
    kernel.found.c_cflag |= CS8 | HUPCL | CRTSCTS | PARENB | CSTOPB;
    kernel.found.c_lflag |= ICANON | ECHO | ISIG;
    kernel.found.c_iflag |= IXON | IXOFF | IXANY;
    const PortOpening opening = open_tty_port("/dev/ttyUSB0", kernel);
    ASSERT_NE(opening.port, nullptr) << opening.message;

    EXPECT_EQ(kernel.open_flags, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    std::vector<std::string> order;
    for (const auto& call : kernel.calls) order.push_back(call.name);
    // Nothing changes before TIOCMGET has shown the modem-control lines.
    EXPECT_EQ(order, (std::vector<std::string>{"open", "fstat", "tcgetattr", "TIOCMGET", "flock", "ioctl",
                                               "get_flags", "set_flags", "tcsetattr"}));
    EXPECT_EQ(kernel.calls[4].value, LOCK_EX | LOCK_NB);
    EXPECT_EQ(kernel.calls[5].request, static_cast<unsigned long>(TIOCEXCL));
    EXPECT_EQ(kernel.calls[7].value & O_NONBLOCK, 0) << "blocking from here on";

    const termios& set = kernel.set;
    EXPECT_EQ(set.c_cflag & CSIZE, static_cast<tcflag_t>(CS5));
    EXPECT_EQ(set.c_cflag & (PARENB | CSTOPB | HUPCL | CRTSCTS), 0u);
    EXPECT_EQ(set.c_cflag & (PARODD | CLOCAL | CREAD), static_cast<tcflag_t>(PARODD | CLOCAL | CREAD));
    EXPECT_EQ(set.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << "raw";
    EXPECT_EQ(set.c_oflag & OPOST, 0u) << "raw";
    EXPECT_EQ(set.c_iflag & (IXON | IXOFF | IXANY), 0u) << "no XOFF on TxD, no software flow control left";
    EXPECT_EQ(cfgetospeed(&set), static_cast<speed_t>(B1200));
    EXPECT_EQ(cfgetispeed(&set), static_cast<speed_t>(B1200));
}

// At the end the port is shareable again, once, whatever ended the run:
// another program holding it must not leave it exclusive for good.
// The system console, by whatever name (/dev/console, /dev/ttyS0 with
// console=ttyS0, a link to it): refused before it is even opened, which
// would raise its lines.
TEST(TtyPort, TheSystemConsoleIsRefusedBeforeItIsOpened) {
    const struct {
        const char* name;
        dev_t device;
    } cases[] = {{"/dev/console", makedev(5, 1)}, {"/dev/ttyS0", makedev(4, 64)}, {"/dev/serial0", makedev(4, 64)}};
    for (const auto& c : cases) {
        FakeSerialCalls kernel;
        kernel.device = c.device;
        kernel.consoles = {makedev(5, 1), makedev(4, 64)};
        const PortOpening opening = open_tty_port(c.name, kernel);
        EXPECT_EQ(opening.port, nullptr) << c.name;
        EXPECT_EQ(opening.status, EX_UNAVAILABLE) << c.name;
        EXPECT_EQ(opening.message, std::string(c.name) +
                                       ": is the system console; name another port (linepattern --list-ports shows them)");
        EXPECT_TRUE(kernel.calls.empty()) << c.name << ": not even opened";
    }
}

// The console by the device that was opened, not only by the name's
// number: /dev/tty stands for the controlling terminal, whatever that is.
// Where the system does not tell its console (/proc/consoles and
// /sys/class/tty/console/active unreadable), any port may be it: none is
// even opened.
TEST(TtyPort, TheConsoleIsRefusedByTheDeviceOpenedAndAnyPortWhereItIsUnknown) {
    const std::string console = ": is the system console; name another port (linepattern --list-ports shows them)";
    const std::string unknown =
        ": cannot tell whether it is the system console (neither /proc/consoles nor /sys/class/tty/console/active "
        "can be read); let the program read one of them (for a systemd service: ProcSubset=all, /sys not "
        "inaccessible)";
    const struct {
        const char* what;
        const char* name;
        dev_t named, real;
        bool known;
        std::string refusal;  // after the name; empty: opened
        bool opened;          // refused only once opened
    } cases[] = {
        {"/dev/tty of a session on the console", "/dev/tty", makedev(5, 0), makedev(4, 64), true, console, true},
        {"/dev/tty of a session elsewhere", "/dev/tty", makedev(5, 0), makedev(4, 65), true, "", true},
        {"a node that leads to the console", "/tmp/n", makedev(4, 70), makedev(4, 64), true, console, true},
        {"a copy of /dev/console", "/tmp/c", makedev(5, 1), makedev(4, 64), true, console, false},
        {"the console by its own name", "/dev/ttyS0", makedev(4, 64), makedev(4, 64), true, console, false},
        {"another port", "/dev/ttyS1", makedev(4, 65), makedev(4, 65), true, "", true},
        {"unknown: /dev/tty", "/dev/tty", makedev(5, 0), makedev(4, 64), false, unknown, false},
        {"unknown: a copy of /dev/console", "/tmp/c", makedev(5, 1), makedev(4, 64), false, console, false},
        {"unknown: the first UART", "/dev/ttyS0", makedev(4, 64), makedev(4, 64), false, unknown, false},
        {"unknown: a USB adapter", "/dev/ttyUSB0", makedev(188, 0), makedev(188, 0), false, unknown, false},
    };
    for (const auto& c : cases) {
        FakeSerialCalls kernel;
        kernel.device = c.named;
        kernel.real = c.real;
        kernel.consoles_known = c.known;
        kernel.consoles = c.known ? std::vector<dev_t>{makedev(5, 1), makedev(4, 64)} : std::vector<dev_t>{makedev(5, 1)};
        const PortOpening opening = open_tty_port(c.name, kernel);
        if (c.refusal.empty()) {
            EXPECT_NE(opening.port, nullptr) << c.what << ": " << opening.message;
            continue;
        }
        EXPECT_EQ(opening.port, nullptr) << c.what;
        EXPECT_EQ(opening.status, EX_UNAVAILABLE) << c.what;
        EXPECT_EQ(opening.message, c.name + c.refusal) << c.what;
        std::vector<std::string> order;
        for (const auto& call : kernel.calls) order.push_back(call.name);
        const std::vector<std::string> expected =
            c.opened ? std::vector<std::string>{"open", "fstat", "tcgetattr", "close"} : std::vector<std::string>{};
        EXPECT_EQ(order, expected) << c.what << ": nothing of it changed";
    }
}

// No lock can be kept (here: no lock folder): the run goes on, and says so.
TEST(TtyPort, WhereNoLockCanBeKeptTheRunGoesOnAndSaysSo) {
    testing::TemporaryFolder folder;
    FakeSerialCalls kernel;
    kernel.locks = folder.path("missing");
    const PortOpening opening = open_tty_port("/dev/ttyUSB0", kernel);
    ASSERT_NE(opening.port, nullptr) << opening.message;
    EXPECT_EQ(opening.notice, "/dev/ttyUSB0: no lock kept (" + folder.path("missing") +
                                  ": No such file or directory); programs such as cu will not see the port in use");
    FakeSerialCalls kept;
    kept.locks = folder.path("");
    kept.locks.pop_back();
    EXPECT_EQ(open_tty_port("/dev/ttyUSB0", kept).notice, "") << "a lock kept, nothing to say";
}

TEST(TtyPort, TheEndGivesTheExclusiveUseBack) {
    FakeSerialCalls kernel;
    PortOpening opening = open_tty_port("/dev/ttyUSB0", kernel);
    ASSERT_NE(opening.port, nullptr) << opening.message;
    const std::size_t before = kernel.calls.size();
    EXPECT_FALSE(opening.port->finish().failed());
    EXPECT_FALSE(opening.port->finish().failed());
    const auto calls = kernel.since(before);
    ASSERT_EQ(calls.size(), 1u) << "once";
    EXPECT_EQ(calls[0].request, static_cast<unsigned long>(TIOCNXCL));
    // A device gone away answers with an error: nothing to share, nothing to say.
    FakeSerialCalls unplugged;
    PortOpening gone = open_tty_port("/dev/ttyUSB0", unplugged);
    ASSERT_NE(gone.port, nullptr);
    EXPECT_TRUE(gone.port->can_go_away());
    unplugged.failing["ioctl"] = EIO;
    EXPECT_FALSE(gone.port->finish().failed());
}

// The UUCP lock comes before the opening: a port another program holds
// is refused before its lines could rise; one taken is held for the run
// and given up at its end, or at once when the opening fails.
TEST(TtyPort, ThePortsLockIsTakenBeforeItIsOpenedAndGivenUpAtTheEnd) {
    testing::TemporaryFolder folder;
    const std::string lock = folder.path("LCK..ttyUSB0");
    const std::string locks = lock.substr(0, lock.rfind('/'));
    char holder[16];
    std::snprintf(holder, sizeof holder, "%10ld\n", static_cast<long>(getppid()));
    {
        std::ofstream(lock) << holder;
        FakeSerialCalls kernel;
        kernel.locks = locks;
        const PortOpening opening = open_tty_port("/dev/serial/by-id/usb-FTDI-if00-port0", kernel);
        EXPECT_EQ(opening.status, EX_TEMPFAIL);
        EXPECT_EQ(opening.message, "/dev/serial/by-id/usb-FTDI-if00-port0: in use by another program (process " +
                                       std::to_string(getppid()) + ", by its lock " + lock + ")");
        EXPECT_TRUE(kernel.calls.empty()) << "not even opened";
        EXPECT_EQ(testing::read_file(lock), holder) << "the other's lock untouched";
        ASSERT_EQ(unlink(lock.c_str()), 0);
    }
    {
        FakeSerialCalls kernel;
        kernel.locks = locks;
        PortOpening opening = open_tty_port("/dev/ttyUSB0", kernel);
        ASSERT_NE(opening.port, nullptr) << opening.message;
        EXPECT_EQ(std::stol(testing::read_file(lock)), static_cast<long>(getpid())) << "held for the run";
        EXPECT_FALSE(opening.port->finish().failed());
        EXPECT_EQ(access(lock.c_str(), F_OK), -1) << "given up at the end";
    }
    {
        FakeSerialCalls kernel;
        kernel.locks = locks;
        kernel.failing["tcgetattr"] = EIO;
        EXPECT_EQ(open_tty_port("/dev/ttyUSB0", kernel).port, nullptr);
        EXPECT_EQ(access(lock.c_str(), F_OK), -1) << "given up with the opening";
        kernel.failing = {{"open", EACCES}};
        EXPECT_EQ(open_tty_port("/dev/ttyUSB0", kernel).port, nullptr);
        EXPECT_EQ(access(lock.c_str(), F_OK), -1) << "given up with the opening";
    }
}

TEST(TtyPort, EachRegisterWriteIsOneSystemCall) {
    const struct {
        std::uint16_t port;
        std::uint8_t value;
        unsigned long request;  // 0: no call at all
        int bits;
    } cases[] = {
        {lcr_port, 0x40, TIOCSBRK, 0},
        {lcr_port, 0x00, TIOCCBRK, 0},
        {lcr_port, 0x7F, TIOCSBRK, 0},
        {lcr_port, 0x83, TIOCCBRK, 0},
        {mcr_port, 3, TIOCMSET, TIOCM_DTR | TIOCM_RTS},
        {mcr_port, 2, TIOCMSET, TIOCM_RTS},
        {mcr_port, 1, TIOCMSET, TIOCM_DTR},
        {mcr_port, 0, TIOCMSET, 0},
        {mcr_port, 0x04, TIOCMSET, 0x2000},  // OUT1
        {mcr_port, 0x08, TIOCMSET, 0x4000},  // OUT2
        {mcr_port, 0x10, TIOCMSET, 0x8000},  // loopback
        {mcr_port, 0xE3, TIOCMSET, TIOCM_DTR | TIOCM_RTS},  // bits 5-7 mean nothing
        {0x3F8, 0x55, 0, 0},
        {0x2FC, 0x03, 0, 0},
    };
    for (const auto& c : cases) {
        FakeSerialCalls kernel;
        PortOpening opening = open_tty_port("/dev/ttyS1", kernel);
        ASSERT_NE(opening.port, nullptr);
        const std::size_t before = kernel.calls.size();
        EXPECT_FALSE(opening.port->write_port(c.port, c.value, {}).failed());
        const auto made = kernel.since(before);
        if (c.request == 0) {
            EXPECT_TRUE(made.empty()) << std::hex << c.port;
            continue;
        }
        ASSERT_EQ(made.size(), 1u) << std::hex << c.port << " " << int(c.value);
        EXPECT_EQ(made[0].request, c.request) << std::hex << int(c.value);
        EXPECT_EQ(made[0].value, c.bits) << std::hex << int(c.value);
    }
}

TEST(TtyPort, EachOpeningFailureHasItsMessageAndStatus) {
    const struct {
        const char* call;
        int error;
        int status;
        const char* says;
    } cases[] = {
        {"open", ENOENT, EX_UNAVAILABLE, "no such device"},
        {"open", ENODEV, EX_UNAVAILABLE, "no such device"},
        {"open", ENXIO, EX_UNAVAILABLE, "no such device"},
        {"open", EACCES, EX_NOPERM, "permission denied; the user needs the port's group"},
        {"open", EBUSY, EX_TEMPFAIL, "in use by another program"},
        {"flock", EWOULDBLOCK, EX_TEMPFAIL, "in use by another program"},
        {"tcgetattr", ENOTTY, EX_UNAVAILABLE, "not a serial device"},
        {"tcsetattr", EIO, EX_IOERR, "cannot set the line format: Input/output error"},
    };
    for (const auto& c : cases) {
        FakeSerialCalls kernel;
        kernel.failing[c.call] = c.error;
        const PortOpening opening = open_tty_port("/dev/ttyUSB3", kernel);
        EXPECT_EQ(opening.port, nullptr);
        EXPECT_EQ(opening.status, c.status) << c.call;
        const std::string message = opening.message;
        EXPECT_EQ(message.rfind("/dev/ttyUSB3: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
        if (std::string(c.call) != "open") {
            EXPECT_EQ(kernel.calls.back().name, "close") << "nothing is left open";
        }
    }
}

// The lock and the kernel's exclusive open find the port in use in two
// ways; the user reads one text.
TEST(TtyPort, BothWaysOfFindingThePortInUseSayTheSame) {
    for (const auto& [call, error] : {std::pair{"open", EBUSY}, std::pair{"flock", EWOULDBLOCK}}) {
        FakeSerialCalls kernel;
        kernel.failing[call] = error;
        const PortOpening opening = open_tty_port("/dev/ttyUSB3", kernel);
        EXPECT_EQ(opening.status, EX_TEMPFAIL) << call;
        EXPECT_EQ(opening.message, "/dev/ttyUSB3: in use by another program") << call;
    }
}

// A permission error names the group only where the group may open the
// device, with the command that adds the user to it; otherwise it says
// who may.
TEST(TtyPort, APermissionErrorSaysWhoMayOpenThePort) {
    if (geteuid() != 0) GTEST_SKIP() << "making files of other owners needs root";
    testing::TemporaryFolder folder;
    const struct {
        const char* name;
        mode_t mode;
        const char* owner;
        const char* group;
        const char* says;
    } cases[] = {
        {"group-may", 0660, "root", "dialout",
         "permission denied; the user needs the port's group, dialout: sudo usermod -aG dialout LOGIN, then log in "
         "again"},
        {"group-may-not", 0600, "root", "dialout", "permission denied; only root may open it"},
        {"owner-only", 0600, "nobody", "dialout", "permission denied; only its owner, nobody, may open it"},
        {"group-reads-only", 0640, "nobody", "dialout", "permission denied; only its owner, nobody, may open it"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.path(c.name);
        std::ofstream(path).close();
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const passwd* owner = getpwnam(c.owner);
        const group* group_entry = getgrnam(c.group);
        ASSERT_TRUE(owner != nullptr && group_entry != nullptr) << c.owner << ":" << c.group;
        ASSERT_EQ(chown(path.c_str(), owner->pw_uid, group_entry->gr_gid), 0);
        FakeSerialCalls kernel;
        kernel.failing["open"] = EACCES;
        const PortOpening opening = open_tty_port(path.c_str(), kernel);
        EXPECT_EQ(opening.status, EX_NOPERM) << c.name;
        // The command names the user who runs the test.
        std::string says = c.says;
        if (const std::size_t at = says.find("LOGIN"); at != std::string::npos) {
            says.replace(at, 5, getpwuid(getuid())->pw_name);
        }
        EXPECT_EQ(opening.message, path + ": " + says) << c.name;
    }
}

TEST(TtyPort, AFileThatIsNotACharacterDeviceIsRefused) {
    FakeSerialCalls kernel;
    kernel.character_device = false;
    const PortOpening opening = open_tty_port("/tmp/somefile", kernel);
    EXPECT_EQ(opening.status, EX_UNAVAILABLE);
    EXPECT_EQ(opening.message, "/tmp/somefile: not a serial device");
}

TEST(TtyPort, AFailureDuringTheRunIsReportedNotSwallowed) {
    for (const int error : {EIO, ENODEV}) {
        FakeSerialCalls kernel;
        kernel.failing_write = 3;
        kernel.fail_with = error;
        PortOpening opening = open_tty_port("/dev/ttyUSB0", kernel);
        ASSERT_NE(opening.port, nullptr);
        EXPECT_FALSE(opening.port->write_port(lcr_port, 0x40, {}).failed());
        EXPECT_FALSE(opening.port->write_port(mcr_port, 3, {}).failed());
        const PortResult failed = opening.port->write_port(mcr_port, 2, {});
        ASSERT_TRUE(failed.failed());
        // In words a user understands, with the system's reason.
        EXPECT_EQ(failed.message(),
                  std::string("/dev/ttyUSB0: the port went away (unplugged?): ") + std::strerror(error));
        EXPECT_EQ(failed.status(), EX_IOERR);
        EXPECT_TRUE(failed.went_away()) << "the port says it went away";
    }
}

// One TIOCMGET, each modem-status bit its own input, the outputs' bits
// none; a device gone fails the read as it fails a write.
TEST(TtyPort, ReadsTheInputsWithOneTiocmget) {
    const struct {
        int bits;
        std::uint8_t inputs;
    } cases[] = {
        {0, 0},
        {TIOCM_DTR | TIOCM_RTS, 0},
        {TIOCM_DSR, input_dsr},
        {TIOCM_CTS, input_cts},
        {TIOCM_CAR, input_dcd},
        {TIOCM_RNG, input_ri},
        {TIOCM_DSR | TIOCM_CAR | TIOCM_DTR, input_dsr | input_dcd},
    };
    for (const auto& c : cases) {
        FakeSerialCalls kernel;
        PortOpening opening = open_tty_port("/dev/ttyUSB0", kernel);
        ASSERT_NE(opening.port, nullptr) << opening.message;
        EXPECT_TRUE(opening.port->reads_inputs());
        kernel.modem_lines = c.bits;
        const std::size_t first = kernel.calls.size();
        std::uint8_t inputs = 0xFF;
        EXPECT_FALSE(opening.port->read_inputs(inputs).failed());
        EXPECT_EQ(inputs, c.inputs) << c.bits;
        ASSERT_EQ(kernel.since(first).size(), 1u);
        EXPECT_EQ(kernel.since(first)[0].name, "TIOCMGET");
    }
    FakeSerialCalls kernel;
    PortOpening opening = open_tty_port("/dev/ttyUSB0", kernel);
    ASSERT_NE(opening.port, nullptr);
    kernel.failing["TIOCMGET"] = EIO;
    std::uint8_t inputs = 0;
    const PortResult failed = opening.port->read_inputs(inputs);
    ASSERT_TRUE(failed.failed());
    EXPECT_TRUE(failed.went_away());
    EXPECT_EQ(failed.status(), EX_IOERR);
}

// Only the 8250's driver is known to clear the break when the port is
// closed; a USB adapter's (ftdi_sio keeps it) or an unknown driver
// leaves it as written, and the port says which.
TEST(TtyPort, SaysWhetherItsCloseReleasesTheBreak) {
    const struct {
        const char* driver;
        bool releases;
    } cases[] = {{"serial8250", true}, {"ftdi_sio", false}, {"cp210x", false}, {"", false}};
    for (const auto& c : cases) {
        FakeSerialCalls kernel;
        kernel.driver = c.driver;
        PortOpening opening = open_tty_port("/dev/ttyS1", kernel);
        ASSERT_NE(opening.port, nullptr) << c.driver;
        EXPECT_EQ(opening.port->close_releases_break(), c.releases) << c.driver;
    }
}

// The port says what it is as the system knows its device, for the
// status line; traced, it says the same.
TEST(TtyPort, SaysWhatItIs) {
    for (const char* kind : {"16550A UART", "ftdi_sio USB adapter", "pseudo-terminal"}) {
        FakeSerialCalls kernel;
        kernel.kind = kind;
        PortOpening opening = open_tty_port("/dev/ttyS1", kernel);
        ASSERT_NE(opening.port, nullptr) << kind;
        EXPECT_EQ(opening.port->kind(), kind);
    }
}

// Only changes go out: a write that would leave its register as it is
// makes no call, the first write of each register always does (the port
// is never read), and a cycle is then 140 modem-control calls, not 192.
TEST(TtyPort, OnlyWritesThatChangeARegisterGoOut) {
    FakeSerialCalls kernel;
    PortOpening opening = open_tty_port("/dev/ttyUSB0", kernel);
    ASSERT_NE(opening.port, nullptr);
    const std::size_t before = kernel.calls.size();
    const std::uint8_t writes[] = {3, 3, 2, 3, 3, 2, 3, 1, 0, 1, 1, 0, 1, 3};
    ASSERT_FALSE(opening.port->write_port(lcr_port, 0x40, {}).failed());
    ASSERT_FALSE(opening.port->write_port(lcr_port, 0x40, {}).failed());
    for (const std::uint8_t value : writes) ASSERT_FALSE(opening.port->write_port(mcr_port, value, {}).failed());
    ASSERT_FALSE(opening.port->write_port(lcr_port, 0x00, {}).failed());
    std::vector<std::pair<unsigned long, int>> made;
    for (const auto& call : kernel.since(before)) made.emplace_back(call.request, call.value);
    const int dtr = TIOCM_DTR, rts = TIOCM_RTS, both = TIOCM_DTR | TIOCM_RTS;
    const unsigned long set = TIOCMSET;
    EXPECT_EQ(made, (std::vector<std::pair<unsigned long, int>>{
                        {TIOCSBRK, 0}, {set, both}, {set, rts}, {set, both}, {set, rts}, {set, both},
                        {set, dtr}, {set, 0}, {set, dtr}, {set, 0}, {set, dtr}, {set, both}, {TIOCCBRK, 0}}));

    // A whole cycle after the first: 140 calls.
    const std::size_t cycle_start = kernel.calls.size();
    for (int cycle = 0; cycle < 2; ++cycle) {
        if (cycle == 1) {
            ASSERT_EQ(kernel.calls.size() - cycle_start, 140u) << "the first cycle, from 3";
        }
        for (const std::uint16_t frame : testing::frames_in_order) {
            for (int bit = 15; bit >= 0; --bit) {
                const std::uint8_t high = (frame >> bit) & 1 ? 3 : 1;
                for (const std::uint8_t value : {high, static_cast<std::uint8_t>(high - 1), high})
                    ASSERT_FALSE(opening.port->write_port(mcr_port, value, {}).failed());
            }
        }
    }
    EXPECT_EQ(kernel.calls.size() - cycle_start, 280u);
}

// cdc-acm refuses TIOCSBRK when the device does not offer a break: the
// port cannot be used, and the program says why, at the first write.
TEST(TtyPort, AnAdapterThatCannotHoldTheBreakIsUnavailable) {
    FakeSerialCalls kernel;
    kernel.failing_write = 1;
    kernel.fail_with = EOPNOTSUPP;
    PortOpening opening = open_tty_port("/dev/ttyACM0", kernel);
    ASSERT_NE(opening.port, nullptr);
    const PortResult failed = opening.port->write_port(lcr_port, 0x40, {});
    ASSERT_TRUE(failed.failed());
    EXPECT_EQ(failed.message(), "/dev/ttyACM0: this adapter cannot hold TxD in break");
    EXPECT_EQ(failed.status(), EX_UNAVAILABLE);
}

// A driver that refuses the 5-bit format keeps its own size; the adapter
// is not refused for it, as nothing is sent while TxD is held in break.
TEST(TtyPort, ADriverThatRefusesFiveDataBitsKeepsItsOwnSize) {
    FakeSerialCalls kernel;
    kernel.found.c_cflag = CS8 | CREAD;
    kernel.refuse_cs5 = true;
    const PortOpening opening = open_tty_port("/dev/ttyUSB0", kernel);
    ASSERT_NE(opening.port, nullptr) << opening.message;
    EXPECT_EQ(kernel.set.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(kernel.set.c_cflag & (PARENB | CSTOPB | HUPCL | CRTSCTS), 0u) << "the rest as asked";
}

// A failure once the port has been changed puts back what was found: its
// settings, and its exclusive use released.
TEST(TtyPort, AFailedOpeningPutsThePortBackAsFound) {
    FakeSerialCalls kernel;
    kernel.found.c_cflag = CS8 | CREAD | HUPCL;
    kernel.failing["set_flags"] = EIO;
    const PortOpening opening = open_tty_port("/dev/ttyUSB0", kernel);
    EXPECT_EQ(opening.port, nullptr);
    std::vector<std::string> tail;
    for (const auto& call : kernel.calls) tail.push_back(call.name + (call.request == TIOCNXCL ? ":NXCL" : ""));
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(tail[tail.size() - 2], "ioctl:NXCL") << "exclusive use released";
    EXPECT_EQ(tail.back(), "close");

    FakeSerialCalls refusing;
    refusing.found.c_cflag = CS8 | CREAD | HUPCL;
    refusing.failing["tcsetattr"] = EIO;
    EXPECT_EQ(open_tty_port("/dev/ttyUSB0", refusing).port, nullptr);
    ASSERT_FALSE(refusing.given.empty());
    EXPECT_EQ(refusing.given.back().c_cflag, refusing.found.c_cflag) << "the settings as found, put back last";
}

// A terminal (no modem-control lines) is refused before anything of it
// changes: no lock, no exclusive use, no settings.
TEST(TtyPort, ATerminalWithoutModemLinesIsRefusedUntouched) {
    FakeSerialCalls kernel;
    kernel.failing["TIOCMGET"] = ENOTTY;
    const PortOpening opening = open_tty_port("/dev/pts/3", kernel);
    EXPECT_EQ(opening.status, EX_UNAVAILABLE);
    EXPECT_EQ(opening.message, "/dev/pts/3: not a serial port with modem-control lines");
    std::vector<std::string> order;
    for (const auto& call : kernel.calls) order.push_back(call.name);
    EXPECT_EQ(order, (std::vector<std::string>{"open", "fstat", "tcgetattr", "TIOCMGET", "close"}));
}

}  // namespace
}  // namespace linepattern
