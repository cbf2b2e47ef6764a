#include "ports/tty/tty_port.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ports/uart_lines.h"
#include "ports/tty/fake_serial_calls.h"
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
    const PortOpening opening = open_tty_port("/dev/ttyUSB0", kernel);
    ASSERT_NE(opening.port, nullptr) << opening.message;

    EXPECT_EQ(kernel.open_flags, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    std::vector<std::string> order;
    for (const auto& call : kernel.calls) order.push_back(call.name);
    EXPECT_EQ(order, (std::vector<std::string>{"open", "fstat", "tcgetattr", "flock", "ioctl",
                                               "get_flags", "set_flags", "tcsetattr"}));
    EXPECT_EQ(kernel.calls[3].value, LOCK_EX | LOCK_NB);
    EXPECT_EQ(kernel.calls[4].request, static_cast<unsigned long>(TIOCEXCL));
    EXPECT_EQ(kernel.calls[6].value & O_NONBLOCK, 0) << "blocking from here on";

    const termios& set = kernel.set;
    EXPECT_EQ(set.c_cflag & CSIZE, static_cast<tcflag_t>(CS5));
    EXPECT_EQ(set.c_cflag & (PARENB | CSTOPB | HUPCL | CRTSCTS), 0u);
    EXPECT_EQ(set.c_cflag & (PARODD | CLOCAL | CREAD), static_cast<tcflag_t>(PARODD | CLOCAL | CREAD));
    EXPECT_EQ(set.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << "raw";
    EXPECT_EQ(set.c_oflag & OPOST, 0u) << "raw";
    EXPECT_EQ(cfgetospeed(&set), static_cast<speed_t>(B1200));
    EXPECT_EQ(cfgetispeed(&set), static_cast<speed_t>(B1200));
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
        EXPECT_EQ(opening.port->write_port(c.port, c.value), 0);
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
// device; otherwise it says who may.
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
        {"group-may", 0660, "root", "dialout", "permission denied; the user needs the port's group, dialout"},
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
        EXPECT_EQ(opening.message, path + ": " + c.says) << c.name;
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
        EXPECT_EQ(opening.port->write_port(lcr_port, 0x40), 0);
        EXPECT_EQ(opening.port->write_port(mcr_port, 3), 0);
        EXPECT_EQ(opening.port->write_port(mcr_port, 2), error);
    }
}

}  // namespace
}  // namespace linepattern
