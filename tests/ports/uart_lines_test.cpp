// SPDX-License-Identifier: MIT
#include "ports/uart_lines.h"

#include <gtest/gtest.h>

namespace linepattern {
namespace {

TEST(UartLines, AreUnknownUntilWritten) {
    const UartLines lines;
    EXPECT_EQ(lines.levels().txd, Level::unknown);
    EXPECT_EQ(lines.levels().dtr, Level::unknown);
    EXPECT_EQ(lines.levels().rts, Level::unknown);
}

// Each register drives only its own lines: the LCR's break bit TxD (low
// is the break), the MCR's bits 0 and 1 DTR and RTS; a write anywhere
// else is lost, as on a PC where nothing answers at that address.
TEST(UartLines, EachRegisterDrivesItsOwnLinesAndOtherPortsNone) {
    const struct {
        const char* what;
        std::uint16_t port;
        std::uint8_t value;
        LineLevels after;
    } cases[] = {
        {"break on", lcr_port, 0x40, {Level::low, Level::unknown, Level::unknown}},
        {"break off, every other bit set", lcr_port, 0xBF, {Level::high, Level::unknown, Level::unknown}},
        {"DTR and RTS", mcr_port, 0x03, {Level::unknown, Level::high, Level::high}},
        {"DTR alone", mcr_port, 0x01, {Level::unknown, Level::high, Level::low}},
        {"RTS alone, OUT1 OUT2 and loop besides", mcr_port, 0x1E, {Level::unknown, Level::low, Level::high}},
        {"the data register", uart_base, 0xFF, {}},
        {"the second port's MCR", 0x2FC, 0x03, {}},
    };
    for (const auto& c : cases) {
        UartLines lines;
        lines.write(c.port, c.value);
        EXPECT_EQ(lines.levels().txd, c.after.txd) << c.what;
        EXPECT_EQ(lines.levels().dtr, c.after.dtr) << c.what;
        EXPECT_EQ(lines.levels().rts, c.after.rts) << c.what;
    }
}

TEST(UartLines, TheBreakStaysAcrossModemControlWrites) {
    UartLines lines;
    lines.write(lcr_port, 0x40);
    lines.write(mcr_port, 0x02);
    lines.write(mcr_port, 0x03);
    EXPECT_EQ(lines.levels().txd, Level::low);
    EXPECT_EQ(lines.levels().dtr, Level::high);
}

}  // namespace
}  // namespace linepattern
