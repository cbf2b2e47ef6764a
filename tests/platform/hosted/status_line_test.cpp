// SPDX-License-Identifier: MIT
// The status line: what it says, and when it is written, on a terminal
// (rewritten in place, at most ten times a second) and elsewhere (a line
// at the start and one at the end).
#include "platform/hosted/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linepattern {
namespace {

constexpr std::uint64_t ms = 1'000'000;

RunFacts facts(unsigned long cycles, Level txd, bool device = false, std::uint16_t values = 0,
               std::uint16_t known = 0) {
    RunFacts f;
    f.cycles = cycles;
    f.txd = txd;
    f.has_device = device;
    f.device = DeviceOutputs{values, known};
    return f;
}

TEST(StatusText, SaysThePortCyclesTimeBreakAndDevice) {
    struct Case {
        const char* port;
        RunFacts facts;
        std::uint64_t running_ns;
        bool ended;
        std::size_t width;
        const char* text;
    } cases[] = {
        {"sim", facts(12, Level::low, true, 0xFCFF, 0xFFFF), 5'400 * ms, false, 0,
         "linepattern: sim: 12 cycles sent, 0:00:05, break on, device FCFF"},
        {"sim", facts(1, Level::high, true, 0xFFCF, 0xFFFF), 3'723'000 * ms, true, 0,
         "linepattern: sim: ended after 1 cycle, 1:02:03, break off, device FFCF"},
        // Days of running stay hours; outputs not yet known are x.
        {"sim", facts(0, Level::low, true, 0x00F0, 0x0FF0), 90'000'000 * ms, false, 0,
         "linepattern: sim: 0 cycles sent, 25:00:00, break on, device x0Fx"},
        // No device modelled, no break written yet.
        {"/dev/ttyUSB0", facts(0, Level::unknown), 0, true, 0,
         "linepattern: /dev/ttyUSB0: ended after 0 cycles, 0:00:00, break not yet set"},
        // A control character in a name is shown, not sent to the terminal.
        {"/dev/a\x1b[2Jb", facts(2, Level::low), 0, false, 0,
         "linepattern: /dev/a\\e[2Jb: 2 cycles sent, 0:00:00, break on"},
        // Too long for the terminal: the name loses its beginning, a
        // character at a time, never a part of one.
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9\xc3\xa9XYZ-if00-port0", facts(7, Level::low), 0, false, 65,
         "linepattern: ...\xc3\xa9XYZ-if00-port0: 7 cycles sent, 0:00:00, break on"},
    };
    for (const Case& c : cases) {
        const std::string text = status_text(c.port, c.facts, c.running_ns, c.ended, c.width);
        EXPECT_EQ(text, c.text);
        if (c.width != 0) {
            EXPECT_EQ(text.size() - 1, c.width) << "the width filled, the two bytes of é one";
        }
    }
}

// A run whose facts and clock the test sets, and what the line wrote.
struct FakeRun final : RunFactsSource {
    RunFacts now{};
    RunFacts run_facts() const override { return now; }
};

class StatusLineTest : public ::testing::Test {
protected:
    StatusLine line(bool in_place) {
        StatusLine made("sim", in_place, [this] { return clock_ns; },
                        [this](const std::string& text) { writes.push_back(text); });
        made.attach(&run);
        return made;
    }
    std::uint64_t clock_ns = 1'000 * ms;
    FakeRun run;
    std::vector<std::string> writes;
};

TEST_F(StatusLineTest, OnATerminalIsRewrittenInPlaceAtMostTenTimesASecond) {
    StatusLine status = line(true);
    run.now = facts(10, Level::low);
    status.at_pause();  // the first pause: shown at once
    clock_ns += 99 * ms;
    run.now = facts(11, Level::low);
    status.at_pause();  // too soon
    clock_ns += 1 * ms;
    status.at_pause();  // 100 ms on
    clock_ns += 50 * ms;
    run.now = facts(11, Level::high);
    status.at_end();
    status.at_end();  // once only
    status.at_pause();  // nothing after the end
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], "\rlinepattern: sim: 10 cycles sent, 0:00:00, break on");
    EXPECT_EQ(writes[1], "\rlinepattern: sim: 11 cycles sent, 0:00:00, break on");
    // Ends the line; the shorter line covers nothing of the longer, and a
    // longer one needs no spaces.
    EXPECT_EQ(writes[2], "\rlinepattern: sim: ended after 11 cycles, 0:00:00, break off\n");
}

TEST_F(StatusLineTest, AShorterLineCoversWhatTheLongerLeft) {
    StatusLine status = line(true);
    run.now = facts(1000, Level::high);
    status.at_pause();
    clock_ns += 200 * ms;
    run.now = facts(7, Level::low);
    status.at_pause();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1], "\rlinepattern: sim: 7 cycles sent, 0:00:00, break on" + std::string(4, ' '));
}

// A terminal of 80 columns never wraps it, which "\r" could not undo;
// a log gets the name whole.
TEST_F(StatusLineTest, OnATerminalNeverWrapsEightyColumns) {
    const std::string port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XYZ123-if00-port0";
    for (const bool in_place : {true, false}) {
        writes.clear();
        StatusLine status(port.c_str(), in_place, [this] { return clock_ns; },
                          [this](const std::string& text) { writes.push_back(text); });
        status.attach(&run);
        run.now = facts(123456, Level::low, true, 0xFCFF, 0xFFFF);
        status.at_end();
        ASSERT_EQ(writes.size(), 1u);
        const std::string& text = writes[0];
        if (in_place) {
            EXPECT_LE(text.size() - 2, 79u) << text;  // "\r" and "\n" take no column
            EXPECT_EQ(text.find("\rlinepattern: ...ort0: ended after 123456 cycles"), 0u) << text;
        } else {
            EXPECT_NE(text.find(port + ": ended after 123456 cycles"), std::string::npos) << text;
        }
    }
}

TEST_F(StatusLineTest, ElsewhereWritesALineAtTheStartAndOneAtTheEnd) {
    StatusLine status = line(false);
    for (int pause = 0; pause < 40; ++pause) {
        run.now = facts(static_cast<unsigned long>(pause / 4), Level::low);
        status.at_pause();
        clock_ns += 110 * ms;
    }
    status.at_end();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], "linepattern: sim: 0 cycles sent, 0:00:00, break on\n");
    EXPECT_EQ(writes[1], "linepattern: sim: ended after 9 cycles, 0:00:04, break on\n");
}

}  // namespace
}  // namespace linepattern
