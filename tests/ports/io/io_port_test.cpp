// SPDX-License-Identifier: MIT
#include "ports/io/io_port.h"

#include <gtest/gtest.h>
#include <sysexits.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

namespace linepattern {
namespace {

// Runs the port I/O backend against a fake machine that records the register ranges asked for and
// the bytes written or read. Opening takes two steps, the request for the ranges and then the
// giving up of root through a function passed in, and the tests make either one fail or note when
// it happens. That function is a plain pointer that carries no context, so the fake and the noted
// count are shared through globals, and a test must set machine_now before it opens a port with
// note_root_given_up.
class FakeIoCalls final : public IoCalls {
public:
    int allow_error = 0;
    std::vector<std::pair<unsigned long, unsigned long>> allowed;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> written;

    // Answers as ioperm does: 0 for success, or -1 with the reason in errno. The request is logged
    // before the result is decided, so a refused one is counted too.
    int allow(unsigned long from, unsigned long count) override {
        allowed.emplace_back(from, count);
        if (allow_error == 0) return 0;
        errno = allow_error;
        return -1;
    }
    void out_byte(std::uint16_t port, std::uint8_t value) override { written.emplace_back(port, value); }
    std::uint8_t modem_status = 0;
    std::vector<std::uint16_t> read;
    std::uint8_t in_byte(std::uint16_t port) override {
        read.push_back(port);
        return modem_status;
    }
};

// Stands in for giving up root, which the test process must not do.
std::size_t allowed_when_root_given_up = 0;
FakeIoCalls* machine_now = nullptr;
int note_root_given_up(char*, std::size_t) {
    allowed_when_root_given_up = machine_now->allowed.size();
    return 0;
}
int root_cannot_be_given_up(char* message, std::size_t size) {
    std::snprintf(message, size, "io: cannot give up root: Operation not permitted");
    return EX_OSERR;
}

TEST(IoPort, AsksForExactlyItsThreeRegistersAndWritesOnlyTwo) {
    FakeIoCalls machine;
    machine_now = &machine;
    // Reset because the global keeps its value from an earlier test in the same process.
    allowed_when_root_given_up = 0;
    PortOpening opening = open_io_port(&machine, note_root_given_up);
    ASSERT_NE(opening.port, nullptr) << opening.message;
    // The first range covers 0x3FB and 0x3FC and the second 0x3FE alone; 0x3FD between them is
    // left out.
    EXPECT_EQ(machine.allowed, (std::vector<std::pair<unsigned long, unsigned long>>{{0x3FB, 2}, {0x3FE, 1}}));
    EXPECT_EQ(allowed_when_root_given_up, 2u) << "root is given up after ioperm, not before";
    const std::uint16_t ports[] = {0x3FB, 0x3FC, 0x3F8, 0x3FD, 0x2FC, 0x20};
    for (const std::uint16_t port : ports) {
        EXPECT_FALSE(opening.port->write_port(port, 0x40, {}).failed());
    }
    // Of the six writes two arrive. The other four are dropped and still report success, even the
    // one to 0x3FD, right beside the registers that were asked for.
    EXPECT_EQ(machine.written, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{
                                   {0x3FB, 0x40}, {0x3FC, 0x40}}));
}

// The Modem Status Register's upper four bits, each its own input; the
// lower four (the changes since the last read) are no input.
TEST(IoPort, ReadsTheInputsFromTheModemStatusRegister) {
    // 0xB0 is 0x80 + 0x20 + 0x10 and so gives DCD, DSR and CTS together.
    const struct {
        std::uint8_t msr;
        std::uint8_t inputs;
    } cases[] = {
        {0x00, 0},          {0x0F, 0},          {0x10, input_cts}, {0x20, input_dsr},
        {0x40, input_ri},   {0x80, input_dcd},  {0xB0, input_cts | input_dsr | input_dcd},
    };
    for (const auto& c : cases) {
        FakeIoCalls machine;
        machine_now = &machine;
        PortOpening opening = open_io_port(&machine, note_root_given_up);
        ASSERT_NE(opening.port, nullptr) << opening.message;
        EXPECT_TRUE(opening.port->reads_inputs());
        machine.modem_status = c.msr;
        std::uint8_t inputs = 0xFF;
        EXPECT_FALSE(opening.port->read_inputs(inputs).failed());
        EXPECT_EQ(inputs, c.inputs) << int{c.msr};
        EXPECT_EQ(machine.read, std::vector<std::uint16_t>{0x3FE});
        EXPECT_TRUE(machine.written.empty()) << "a read writes nothing";
    }
}

TEST(IoPort, EachRefusalOfPortIoSaysWhatToDo) {
    const struct {
        int error;
        int status;
        const char* message;
    } cases[] = {
        {EPERM, EX_NOPERM, "io: permission denied: port I/O needs root or CAP_SYS_RAWIO"},
        {ENOSYS, EX_UNAVAILABLE, "io: this kernel gives programs no port I/O; name the serial device instead (/dev/ttyS0)"},
        {EINVAL, EX_OSERR, "io: cannot get port I/O: Invalid argument"},
    };
    for (const auto& c : cases) {
        FakeIoCalls machine;
        machine.allow_error = c.error;
        const PortOpening opening = open_io_port(&machine, root_cannot_be_given_up);
        EXPECT_EQ(opening.port, nullptr);
        EXPECT_EQ(opening.status, c.status) << c.message;
        // For EINVAL the status is the same as that of root_cannot_be_given_up, so it is the text
        // that shows which step refused.
        EXPECT_EQ(opening.message, c.message);
    }
}

TEST(IoPort, ARootThatCannotBeGivenUpStopsTheRun) {
    FakeIoCalls machine;
    // The fake grants the registers, so the refusal comes from the second step: having the
    // registers is not enough to get a port.
    const PortOpening opening = open_io_port(&machine, root_cannot_be_given_up);
    EXPECT_EQ(opening.port, nullptr);
    EXPECT_EQ(opening.status, EX_OSERR);
}

TEST(IoPort, OnAMachineWithoutPortIo) {
    const PortOpening opening = open_io_port(nullptr, root_cannot_be_given_up);
    // The missing machine decides the result, as the function passed in would have given EX_OSERR.
    EXPECT_EQ(opening.status, EX_UNAVAILABLE);
    EXPECT_NE(std::string(opening.message).find("x86 only"), std::string::npos);
}

}  // namespace
}  // namespace linepattern
