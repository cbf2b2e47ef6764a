// SPDX-License-Identifier: MIT
// The status line: what it says, and when it is written, on a terminal
// (rewritten in place, at most ten times a second) and elsewhere (a line
// at the start and one at the end).
#include "platform/hosted/status_line.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The last line names its cause after the cycles, in plain words, and
// the break as the end leaves it: a break left on that the port's close
// releases is said to be released, one the driver released is off
// whatever the close does, and a port that keeps it keeps it on.
TEST(StatusText, TheLastLineNamesItsCauseAndTheBreakAsTheEndLeavesIt) {
    using Kind = EndCause::Kind;
    RunFacts released_by_close = facts(3, Level::low);
    released_by_close.close_releases_break = true;
    RunFacts released_before = facts(3, Level::high);
    released_before.close_releases_break = true;
    const struct {
        EndCause cause;
        RunFacts facts;
        const char* text;
    } cases[] = {
        {{Kind::escape_key}, facts(3, Level::high, true, 0xFFCF, 0xFFFF),
         "linepattern: sim: ended after 3 cycles, Escape pressed, 0:00:02, break off, device FFCF"},
        {{Kind::byte_27}, facts(3, Level::high), "linepattern: sim: ended after 3 cycles, byte 27 read, 0:00:02, break off"},
        {{Kind::end_of_input}, facts(3, Level::low), "linepattern: sim: ended after 3 cycles, end of input, 0:00:02, break on"},
        {{Kind::end_of_input}, released_by_close,
         "linepattern: sim: ended after 3 cycles, end of input, 0:00:02, break released by the port's close"},
        {{Kind::cycles_reached, 3}, released_before,
         "linepattern: sim: ended after 3 cycles, --cycles 3 reached, 0:00:02, break off"},
        {{Kind::signal, 0, "SIGTERM"}, released_by_close,
         "linepattern: sim: ended after 3 cycles, SIGTERM, 0:00:02, break released by the port's close"},
        {{Kind::console_event, 0, "console closed"}, facts(3, Level::low),
         "linepattern: sim: ended after 3 cycles, console closed, 0:00:02, break on"},
        {{Kind::port_gone}, facts(3, Level::low),
         "linepattern: sim: ended after 3 cycles, the port went away (unplugged?), 0:00:02, break on"},
        {{Kind::port_failed}, facts(3, Level::low), "linepattern: sim: ended after 3 cycles, the port failed, 0:00:02, break on"},
        {{Kind::failed}, facts(3, Level::low), "linepattern: sim: ended after 3 cycles, failed, 0:00:02, break on"},
        {{Kind::none}, facts(3, Level::low), "linepattern: sim: ended after 3 cycles, 0:00:02, break on"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_text("sim", c.facts, 2'500 * ms, true, 0, c.cause), c.text);
    }
    // While running the break is as written, whatever a close will do.
    EXPECT_EQ(status_text("sim", released_by_close, 0, false, 0, {Kind::escape_key}),
              "linepattern: sim: 3 cycles sent, 0:00:00, break on");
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
            // The name keeps enough of its end to be known by.
            EXPECT_EQ(text.find("\r...XYZ123-if00-port0: ended after 123456 cycles"), 0u) << text;
        } else {
            EXPECT_NE(text.find(port + ": ended after 123456 cycles"), std::string::npos) << text;
        }
    }
}

// The check's longest state, every input on, fits in 80 columns on a
// terminal too: it gives up its time, then the program's name; a log
// has both whole, and a short state keeps its time.
TEST_F(StatusLineTest, OnATerminalTheChecksLongestStateFitsToo) {
    const std::string port = "/dev/ttyUSB0";
    const struct {
        bool in_place;
        const char* check;
        const char* text;
    } cases[] = {
        {true, "checking TxD: break off (2 of 2), inputs DSR, CTS, DCD, RI",
         "\r/dev/ttyUSB0: checking TxD: break off (2 of 2), inputs DSR, CTS, DCD, RI"},
        {false, "checking TxD: break off (2 of 2), inputs DSR, CTS, DCD, RI",
         "linepattern: /dev/ttyUSB0: checking TxD: break off (2 of 2), inputs DSR, CTS, DCD, RI, 0:00:00\n"},
        {true, "checking DTR: on (1 of 2), inputs DSR, DCD",
         "\rlinepattern: /dev/ttyUSB0: checking DTR: on (1 of 2), inputs DSR, DCD, 0:00:00"},
    };
    for (const auto& c : cases) {
        writes.clear();
        StatusLine status(port.c_str(), c.in_place, [this] { return clock_ns; },
                          [this](const std::string& text) { writes.push_back(text); });
        status.attach(&run);
        run.now = facts(0, Level::high);
        run.now.check = c.check;
        status.at_step();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], c.text);
        if (c.in_place) {
            EXPECT_LE(writes[0].size() - 1, 79u) << writes[0];
        }
    }
}

// Characters, not bytes, as a terminal gives them columns.
std::size_t columns_of(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) count += c != '\r' && c != '\n' && (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The last line with its cause, longer than 79 columns, is fitted too:
// the least important parts go first, the cause stays.
TEST_F(StatusLineTest, OnATerminalTheLastLineNeverWrapsAndKeepsItsCause) {
    StatusLine status("/dev/ttyS1", true, [this] { return clock_ns; },
                      [this](const std::string& text) { writes.push_back(text); });
    status.attach(&run);
    run.now = facts(123456, Level::low, true, 0xFCFF, 0xFFFF);
    run.now.close_releases_break = true;
    status.at_pause();
    clock_ns += 200 * ms;
    status.at_end(EndCause{EndCause::Kind::port_gone});
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_LE(columns_of(writes[0]), 79u) << writes[0];
    EXPECT_EQ(writes[1], "\r/dev/ttyS1: ended after 123456 cycles, the port went away (unplugged?)     \n");
}

// Where a terminal is narrow, the pieces go in order: the program's
// name, the device, the time, the break, the count; the name is cut to
// "..." only when nothing else is left to go, and the line itself last.
TEST(FittedLine, DropsTheLeastImportantFirstAndNeverExceedsTheWidth) {
    using Kind = EndCause::Kind;
    const RunFacts running = facts(12, Level::low, true, 0xFCFF, 0xFFFF);
    const struct {
        std::size_t width;
        bool ended;
        EndCause cause;
        const char* port;
        const char* text;
    } cases[] = {
        {79, false, {}, "sim", "linepattern: sim: 12 cycles sent, 0:00:05, break on, device FCFF"},
        {60, false, {}, "sim", "sim: 12 cycles sent, 0:00:05, break on, device FCFF"},
        {50, false, {}, "sim", "sim: 12 cycles sent, 0:00:05, break on"},
        {30, false, {}, "sim", "sim: 12 cycles sent, break on"},
        {20, false, {}, "sim", "sim: 12 cycles sent"},
        {10, false, {}, "sim", "sim: 12 cy"},
        {39, false, {}, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "...DI_FT232R-if00-port0: 12 cycles sent"},
        {25, false, {}, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "...-port0: 12 cycles sent"},
        {79, true, {Kind::escape_key}, "sim",
         "sim: ended after 12 cycles, Escape pressed, 0:00:05, break on, device FCFF"},
        {39, true, {Kind::escape_key}, "sim", "sim: ended, Escape pressed"},
        {45, true, {Kind::signal, 0, "SIGTERM"}, "sim", "sim: ended after 12 cycles, SIGTERM, break on"},
        {30, true, {Kind::escape_key}, "sim", "sim: ended, Escape pressed"},
        {39, true, {Kind::port_gone}, "/dev/ttyUSB0", "/dev/ttyUSB0: ended, the port went away"},
    };
    for (const auto& c : cases) {
        const std::string text = status_text(c.port, running, 5'000 * ms, c.ended, c.width, c.cause);
        EXPECT_EQ(text, c.text) << c.width;
        EXPECT_LE(columns_of(text), c.width) << text;
    }
    // Every width, every kind of line: never wider.
    for (std::size_t width = 1; width <= 120; ++width) {
        for (const char* port : {"sim", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9\xc3\xa9XYZ-if00-port0"}) {
            for (const std::string& text :
                 {status_text(port, running, 0, false, width), status_text(port, running, 0, true, width, {Kind::port_gone}),
                  intro_text(port, "ftdi_sio USB adapter", "ttyUSB0", true, width), reminder_text(port, width)}) {
                EXPECT_LE(columns_of(text), width) << text;
                EXPECT_EQ(columns_of(text), std::min(width, columns_of(text)));
            }
        }
    }
}

// The first thing a person sees: the port in full, what it is, and the
// way to end the run; where the terminal is narrow, the kind goes
// before the name is cut.
TEST(IntroText, NamesThePortItsKindAndTheWayToEndIt) {
    const struct {
        const char* port;
        const char* kind;
        const char* named_as;
        bool escape_ends_it;
        std::size_t width;
        const char* text;
    } cases[] = {
        {"sim", "simulated port", "", true, 79, "linepattern: sim (simulated port): running, Escape ends it"},
        {"/dev/ttyS1", "16550A UART", "", true, 79, "linepattern: /dev/ttyS1 (16550A UART): running, Escape ends it"},
        {"/dev/ttyUSB0", "ftdi_sio USB adapter", "ttyUSB0", true, 0,
         "linepattern: ttyUSB0 taken as /dev/ttyUSB0 (ftdi_sio USB adapter): running, Escape ends it"},
        {"/dev/ttyUSB0", "ftdi_sio USB adapter", "ttyUSB0", true, 79,
         "ttyUSB0 taken as /dev/ttyUSB0 (ftdi_sio USB adapter): running, Escape ends it"},
        {"/dev/ttyUSB0", "ftdi_sio USB adapter", "ttyUSB0", true, 60,
         "ttyUSB0 taken as /dev/ttyUSB0: running, Escape ends it"},
        {"/dev/ttyUSB0", "ftdi_sio USB adapter", "", true, 39, "/dev/ttyUSB0: running, Escape ends it"},
        {"/dev/ttyUSB0", "ftdi_sio USB adapter", "", true, 29, "/dev/ttyUSB0, Escape ends it"},
        // Keys are not read (input redirected): Escape is not promised.
        {"sim", "simulated port", "", false, 79, "linepattern: sim (simulated port): running"},
        {"COM3", "", "", true, 79, "linepattern: COM3: running, Escape ends it"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(intro_text(c.port, c.kind, c.named_as, c.escape_ends_it, c.width), c.text);
    }
    EXPECT_EQ(reminder_text("sim", 79), "linepattern: sim: only Escape ends it (other keys are ignored)");
    EXPECT_EQ(reminder_text("sim", 39), "sim: only Escape ends it");
}

// On a terminal: the intro first, then the status; a key other than
// Escape brings back the way to end it, for a while. Into a file
// neither: the one line at the start stays as it was.
TEST_F(StatusLineTest, OnATerminalSaysFirstAndAfterAKeyHowToEndIt) {
    StatusLine status = line(true);
    status.introduce("simulated port", "", true);
    run.now = facts(0, Level::low);
    status.at_pause();
    clock_ns += StatusLine::hint_ns - 1 * ms;
    status.at_pause();  // the same text: nothing written
    clock_ns += 100 * ms;
    run.now = facts(5, Level::low);
    status.at_pause();
    status.key_ignored();
    clock_ns += 200 * ms;
    status.at_pause();
    clock_ns += StatusLine::hint_ns;
    run.now = facts(6, Level::low);
    status.at_pause();
    ASSERT_EQ(writes.size(), 4u) << ::testing::PrintToString(writes);
    EXPECT_EQ(writes[0], "\rlinepattern: sim (simulated port): running, Escape ends it");
    EXPECT_EQ(writes[1], "\rlinepattern: sim: 5 cycles sent, 0:00:03, break on" + std::string(8, ' '));
    EXPECT_EQ(writes[2], "\rlinepattern: sim: only Escape ends it (other keys are ignored)");
    EXPECT_EQ(writes[3], "\rlinepattern: sim: 6 cycles sent, 0:00:06, break on" + std::string(12, ' '));

    writes.clear();
    StatusLine logged = line(false);
    logged.introduce("simulated port", "", true);
    logged.key_ignored();
    logged.at_pause();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], "linepattern: sim: 6 cycles sent, 0:00:00, break on\n");
}

// The width is asked each time the line is written: a narrower terminal
// gets a line of its own within the new width (the old one has wrapped
// there), a wider one the line rewritten in place; unknown is 80.
TEST_F(StatusLineTest, OnATerminalFollowsAResize) {
    std::size_t columns = 0;
    StatusLine status("sim", true, [this] { return clock_ns; },
                      [this](const std::string& text) { writes.push_back(text); }, [&columns] { return columns; });
    status.attach(&run);
    run.now = facts(12, Level::low, true, 0xFCFF, 0xFFFF);
    status.at_pause();
    columns = 40;
    clock_ns += 100 * ms;
    status.at_pause();
    columns = 100;
    clock_ns += 100 * ms;
    status.at_pause();
    columns = 30;
    clock_ns += 100 * ms;
    status.at_end(EndCause{EndCause::Kind::escape_key});
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0], "\rlinepattern: sim: 12 cycles sent, 0:00:00, break on, device FCFF");
    EXPECT_EQ(writes[1], "\n\rsim: 12 cycles sent, 0:00:00, break on");
    EXPECT_EQ(writes[2], "\rlinepattern: sim: 12 cycles sent, 0:00:00, break on, device FCFF");
    EXPECT_EQ(writes[3], "\n\rsim: ended, Escape pressed\n");

    // A width nobody knows is 80 columns: a long name is cut to 79.
    writes.clear();
    const std::string port(120, 'p');
    StatusLine unknown(port.c_str(), true, [this] { return clock_ns; },
                       [this](const std::string& text) { writes.push_back(text); }, [] { return std::size_t{0}; });
    unknown.at_pause();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(columns_of(writes[0]), 79u) << writes[0];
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
