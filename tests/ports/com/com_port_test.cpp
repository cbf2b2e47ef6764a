// SPDX-License-Identifier: MIT
#include "ports/com/com_port.h"

#include <gtest/gtest.h>
#include <sysexits.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "driver/drive_cycle.h"
#include "ports/uart_lines.h"
#include "support/expected_frames.h"
#include "util/windows/system_message.h"

namespace linepattern {
namespace {

// The serial driver, scripted: it records every call, and fails the
// calls it is told to.
class FakeCommCalls final : public CommCalls {
public:
    // The value 42 only has to look like an opened handle: the other methods of this fake ignore
    // the handle they are given, so nothing here uses it as a real one.
    DWORD open(const char* device, HANDLE& handle) override {
        calls.push_back(std::string("open ") + device);
        handle = reinterpret_cast<HANDLE>(42);
        return open_error;
    }
    // Hands out the settings in found whatever the result, so get_state_error decides only the
    // code that is returned.
    DWORD get_state(HANDLE, DCB& state) override {
        calls.push_back("get_state");
        state = found;
        return get_state_error;
    }
    // The logged size tells a first try with 5 bits from a second one with the driver's own size,
    // and the settings are kept in set even when the call is then refused.
    DWORD set_state(HANDLE, const DCB& state) override {
        calls.push_back("set_state " + std::to_string(state.ByteSize));
        set = state;
        // The limit is exclusive: 0 takes any size, 8 refuses 5 but takes 8, and 99 refuses both,
        // which leaves the port no size it can use.
        return state.ByteSize < refuse_below ? ERROR_INVALID_PARAMETER : 0;
    }
    DWORD escape(HANDLE, DWORD function) override {
        // Indexed by the Win32 function codes, which run from SETXOFF at 1 to CLRDTR at 6; the
        // comparison with 7 below keeps larger codes from reading past the table.
        const char* names[] = {"?", "SETXOFF", "SETXON", "SETRTS", "CLRRTS", "SETDTR", "CLRDTR"};
        calls.push_back(function < 7 ? names[function] : "?");
        // The count drops before it is compared, so 1 makes the very next call fail, and the calls
        // after that go through because the count has passed zero. From -1 it only moves further
        // away, so by default no call fails.
        return --escapes_until_failure == 0 ? escape_error : 0;
    }
    DWORD modem_status(HANDLE, DWORD& lines) override {
        calls.push_back("modem_status");
        lines = modem_lines;
        return modem_status_error;
    }
    DWORD set_break(HANDLE) override {
        calls.push_back("SETBREAK");
        return 0;
    }
    DWORD clear_break(HANDLE) override {
        calls.push_back("CLRBREAK");
        return 0;
    }
    void close(HANDLE) override { calls.push_back("close"); }

    std::vector<std::string> calls;
    DWORD open_error = 0;
    DWORD get_state_error = 0;
    DWORD modem_status_error = 0;
    DWORD modem_lines = MS_CTS_ON | MS_DSR_ON;
    BYTE refuse_below = 0;
    int escapes_until_failure = -1;
    DWORD escape_error = ERROR_IO_DEVICE;
    // The settings found on the line are the opposite of what the port needs: DTR raised, RTS
    // under handshake, flow control on. If these fields were left at zero, a port that forgot to
    // clear them would still pass the tests.
    DCB found = [] {
        DCB state{};
        state.ByteSize = 8;
        state.fDtrControl = DTR_CONTROL_ENABLE;
        state.fRtsControl = RTS_CONTROL_HANDSHAKE;
        state.fOutxCtsFlow = TRUE;
        state.fOutX = TRUE;
        return state;
    }();
    // Holds the settings last passed to set_state, so after a fallback it shows the second try and
    // not the first.
    DCB set{};
};

// Opens a port for tests about what happens afterwards, with the calls of the opening wiped from
// the log. The port goes on using the fake, and even its destruction logs a close, so the fake
// must be declared before the port and outlive it. A failed opening is reported here but does not
// stop the test, which then gets a null port.
std::unique_ptr<PortBackend> opened(FakeCommCalls& calls, const char* name = "COM5") {
    PortOpening opening = open_com_port(name, calls);
    EXPECT_TRUE(opening.port) << opening.message;
    calls.calls.clear();
    return std::move(opening.port);
}

// COMn in any case, in the device namespace (\\.\COMn) or with a colon
// (COMn:), as Windows takes it; anything else is no COM port's name.
TEST(ComPort, NamesCom1ToCom256InAnyCaseAndEveryFormWindowsTakes) {
    // A refused name gives 0, which is free for that use because the ports count from 1. COM01 is
    // refused although its digits make 1: a leading zero is not another way to write a port.
    const struct {
        const char* name;
        int number;
    } cases[] = {
        {"COM1", 1}, {"com3", 3}, {"Com10", 10}, {"COM256", 256}, {"COM5", 5}, {"com5", 5},
        {"\\\\.\\COM5", 5}, {"\\\\.\\com5", 5}, {"\\\\.\\cOm5", 5}, {"COM5:", 5}, {"com5:", 5},
        {"COM10", 10}, {"\\\\.\\COM10", 10}, {"\\\\.\\COM256", 256}, {"COM256:", 256},
        // Refused: no number, one out of range, a name beside it, two forms at once.
        {"COM0", 0}, {"COM257", 0}, {"COM01", 0}, {"COM", 0}, {"COM1x", 0}, {"LPT1", 0},
        {"COM99999999999", 0}, {"", 0}, {"\\\\.\\", 0}, {"\\\\.\\COM", 0}, {"COM:", 0},
        {"COM5::", 0}, {"\\\\.\\COM5:", 0}, {"\\\\.\\\\.\\COM5", 0}, {"\\\\.\\LPT1", 0},
        {"\\\\?\\COM5", 0}, {"//./COM5", 0}, {" COM5", 0}, {"COM5 ", 0}, {":COM5", 0}, {"\\\\.\\COM0", 0},
        {"\\\\.\\COM257", 0}, {"COM5.txt", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(com_port_number(c.name), c.number) << c.name;
}

// Every form opens the one device, COMn in the device namespace; the
// messages name the port as it was written.
TEST(ComPort, EveryFormOpensTheDeviceAndIsNamedAsWritten) {
    const struct {
        const char* name;
        const char* device;
    } cases[] = {
        {"COM5", "open \\\\.\\COM5"}, {"com5", "open \\\\.\\COM5"}, {"\\\\.\\com5", "open \\\\.\\COM5"},
        {"COM5:", "open \\\\.\\COM5"}, {"\\\\.\\COM10", "open \\\\.\\COM10"},
    };
    for (const auto& c : cases) {
        // Each name gets a fake of its own, as a shared log would still begin with the open of the
        // name before.
        FakeCommCalls calls;
        EXPECT_TRUE(open_com_port(c.name, calls).port) << c.name;
        // front() needs a log with something in it, so the test stops here if no call was made.
        ASSERT_FALSE(calls.calls.empty());
        EXPECT_EQ(calls.calls.front(), c.device) << c.name;
        FakeCommCalls refusing;
        refusing.open_error = ERROR_SHARING_VIOLATION;
        // A backward search from position 0 can match only at the very start, so this checks a
        // prefix and leaves open the system's own wording that follows.
        EXPECT_EQ(open_com_port(c.name, refusing).message.rfind(std::string(c.name) + ": in use by another program", 0), 0u)
            << c.name;
    }
}

TEST(ComPort, OpensThroughTheDeviceNamespaceIn5N1WithTheLinesItsOwn) {
    FakeCommCalls calls;
    PortOpening opening = open_com_port("com12", calls);
    ASSERT_TRUE(opening.port) << opening.message;
    // The modem lines are asked for before any setting is changed, so a port without them is
    // refused as it was found. With set_state earlier, the settings of a line the program cannot
    // use would already be altered.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"open \\\\.\\COM12", "get_state", "modem_status", "set_state 5"}));
    EXPECT_EQ(calls.set.ByteSize, 5);
    EXPECT_EQ(calls.set.Parity, NOPARITY);
    EXPECT_EQ(calls.set.StopBits, ONESTOPBIT);
    // The macro is a plain int and the field a DWORD, so the cast keeps the comparison between
    // values of the same type.
    EXPECT_EQ(calls.set.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE)) << "Windows would raise DTR itself";
    EXPECT_EQ(calls.set.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
    EXPECT_FALSE(calls.set.fOutxCtsFlow);
    EXPECT_FALSE(calls.set.fOutX);
    EXPECT_FALSE(calls.set.fInX);
    // The port owns its handle, and destroying it is what closes the device.
    opening.port.reset();
    EXPECT_EQ(calls.calls.back(), "close");
}

TEST(ComPort, ADriverThatRefusesFiveBitsKeepsItsOwnSize) {
    FakeCommCalls calls;
    // The try with 5 bits is refused, and the port repeats the call with the 8 that get_state
    // reported. That second answer decides whether the port opens.
    calls.refuse_below = 8;
    PortOpening opening = open_com_port("COM5", calls);
    ASSERT_TRUE(opening.port) << opening.message;
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"open \\\\.\\COM5", "get_state", "modem_status", "set_state 5", "set_state 8"}));
}

TEST(ComPort, RefusalsNameThePortWithTheirStatus) {
    const struct {
        const char* name;
        // Zero lets a call succeed, so each row fails at one step; the rows with zeros throughout
        // are refused for their name alone.
        DWORD open_error, get_state_error, modem_status_error;
        BYTE refuse_below;
        int status;
        const char* text;
    } cases[] = {
        {"COM9", ERROR_FILE_NOT_FOUND, 0, 0, 0, EX_UNAVAILABLE, "COM9: no such port ("},
        {"COM5", ERROR_ACCESS_DENIED, 0, 0, 0, EX_TEMPFAIL, "COM5: in use by another program ("},
        {"COM5", ERROR_SHARING_VIOLATION, 0, 0, 0, EX_TEMPFAIL, "COM5: in use by another program ("},
        {"COM5", ERROR_GEN_FAILURE, 0, 0, 0, EX_UNAVAILABLE, "COM5: cannot open: "},
        {"COM5", 0, ERROR_INVALID_FUNCTION, 0, 0, EX_UNAVAILABLE, "COM5: not a serial port: "},
        // A pseudo-terminal behind Wine, a virtual port: refused untouched.
        {"COM5", 0, 0, ERROR_INVALID_FUNCTION, 0, EX_UNAVAILABLE, "COM5: not a serial port with modem-control lines: "},
        {"COM5", 0, 0, 0, 99, EX_UNAVAILABLE, "COM5: cannot take the line's settings: "},
        {"/dev/ttyUSB0", 0, 0, 0, 0, EX_UNAVAILABLE, "/dev/ttyUSB0: no such port; name one of COM1 to COM256"},
        {"COM\x1b", 0, 0, 0, 0, EX_UNAVAILABLE, "COM\\e: no such port"},
        {"\\\\.\\", 0, 0, 0, 0, EX_UNAVAILABLE, "\\\\.\\: no such port; name one of COM1 to COM256, or sim"},
        {"COM5::", 0, 0, 0, 0, EX_UNAVAILABLE, "COM5::: no such port; name one of COM1 to COM256, or sim"},
    };
    for (const auto& c : cases) {
        FakeCommCalls calls;
        calls.open_error = c.open_error;
        calls.get_state_error = c.get_state_error;
        calls.modem_status_error = c.modem_status_error;
        calls.refuse_below = c.refuse_below;
        const PortOpening opening = open_com_port(c.name, calls);
        if (c.modem_status_error != 0) {
            EXPECT_EQ(std::count(calls.calls.begin(), calls.calls.end(), "set_state 5"), 0) << "nothing changed";
        }
        EXPECT_FALSE(opening.port) << c.text;
        EXPECT_EQ(opening.status, c.status) << c.text;
        EXPECT_EQ(opening.message.rfind(c.text, 0), 0u) << opening.message;
        // Windows ends its own error texts with a line break, which must not come through into the
        // port's one-line message.
        EXPECT_EQ(opening.message.find('\n'), std::string::npos) << opening.message;
    }
}

// The errors the drivers give once a USB adapter has gone are its
// removal, whichever call meets them (a line's change, the break, or the
// look at the modem lines in a pause); any other is a failure.
TEST(ComPort, TheErrorsOfAPortGoneAwayAreItsRemovalAndOthersAFailure) {
    // ERROR_ACCESS_DENIED and ERROR_FILE_NOT_FOUND appear here as removals, though while a port is
    // being opened they mean that it is in use or does not exist. The same code is therefore read
    // differently before and after the opening.
    const struct {
        DWORD error;
        bool removal;
    } cases[] = {
        {ERROR_ACCESS_DENIED, true},      {ERROR_BAD_COMMAND, true},
        {ERROR_DEVICE_REMOVED, true},     {ERROR_GEN_FAILURE, true},
        {ERROR_OPERATION_ABORTED, true},  {ERROR_FILE_NOT_FOUND, true},
        {ERROR_DEV_NOT_EXIST, true},      {ERROR_DEVICE_NOT_CONNECTED, true},
        {ERROR_NOT_READY, true},
        {ERROR_IO_DEVICE, false},         {ERROR_INVALID_PARAMETER, false},
        {ERROR_NOT_SUPPORTED, false},     {ERROR_SEM_TIMEOUT, false},
        {ERROR_INVALID_HANDLE, false},    {ERROR_INVALID_FUNCTION, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(system_message(c.error));
        EXPECT_EQ(removal_error(c.error), c.removal);
        const std::string message = "COM5: " +
                                    std::string(c.removal ? "the port went away (unplugged?): "
                                                          : "the port failed during the run: ") +
                                    system_message(c.error);
        // An ASSERT inside a lambda returns from the lambda alone, so when one fails here the rest
        // of the row is still checked.
        const auto expect = [&](const PortResult& result, const char* where) {
            ASSERT_TRUE(result.failed()) << where;
            EXPECT_EQ(result.status(), EX_IOERR) << where;
            EXPECT_EQ(result.went_away(), c.removal) << where;
            EXPECT_EQ(result.message(), message) << where;
        };
        FakeCommCalls calls;
        // The port is opened while the fake still answers and is given its error afterwards: the
        // opening asks for the modem status too and would be refused.
        auto port = opened(calls);
        port->set_name("COM5");  // as the port table does
        EXPECT_TRUE(port->can_go_away()) << "looked at while the program waits for input";
        EXPECT_FALSE(port->gone().failed()) << "there while it answers";
        calls.modem_status_error = c.error;
        expect(port->gone(), "the look in a pause");
        calls.escape_error = c.error;
        // The first write to the modem control register sets both lines, so this failure meets the
        // first of its two calls.
        calls.escapes_until_failure = 1;
        expect(port->write_port(mcr_port, mcr_dtr, {}), "a line's change");
    }
    FakeCommCalls calls;
    EXPECT_FALSE(opened(calls)->close_releases_break()) << "what CloseHandle does to the break is not known";
}

// Each of GetCommModemStatus's four lines is its own input, and a port
// that no longer answers fails the read as it fails a write.
TEST(ComPort, ReadsEachInputFromTheModemStatus) {
    const struct {
        DWORD lines;
        std::uint8_t inputs;
    } cases[] = {
        {0, 0},
        {MS_DSR_ON, input_dsr},
        {MS_CTS_ON, input_cts},
        {MS_RLSD_ON, input_dcd},
        {MS_RING_ON, input_ri},
        {MS_DSR_ON | MS_CTS_ON | MS_RLSD_ON | MS_RING_ON, input_dsr | input_cts | input_dcd | input_ri},
    };
    for (const auto& c : cases) {
        FakeCommCalls calls;
        auto port = opened(calls);
        EXPECT_TRUE(port->reads_inputs());
        // The lines are changed after the opening, so a status remembered from then would give the
        // wrong inputs.
        calls.modem_lines = c.lines;
        // Starting from all ones shows that the read replaces the whole byte: with no line on, the
        // result must be 0, which adding bits to the old value would not give.
        std::uint8_t inputs = 0xFF;
        EXPECT_FALSE(port->read_inputs(inputs).failed());
        EXPECT_EQ(inputs, c.inputs) << c.lines;
    }
    FakeCommCalls calls;
    auto port = opened(calls);
    port->set_name("COM5");
    calls.modem_status_error = ERROR_BAD_COMMAND;
    std::uint8_t inputs = 0;
    const PortResult failed = port->read_inputs(inputs);
    ASSERT_TRUE(failed.failed());
    EXPECT_EQ(failed.status(), EX_IOERR);
}

TEST(ComPort, ALineChangesWithOneCallAndOnlyWhenItChanges) {
    FakeCommCalls calls;
    auto port = opened(calls);
    // One port goes through all the steps, so each row expects only the difference from the levels
    // the row before left, and reordering the rows changes the calls. DTR is the clock and RTS the
    // data.
    const struct {
        std::uint8_t mcr;
        std::vector<std::string> calls;
    } steps[] = {
        // The first write sets both: data first, as the clock rises.
        {mcr_dtr | mcr_rts, {"SETRTS", "SETDTR"}},
        {mcr_rts, {"CLRDTR"}},
        {0, {"CLRRTS"}},
        {0, {}},
        {mcr_dtr, {"SETDTR"}},
        // Both change, the clock falling: the clock first.
        {mcr_rts, {"CLRDTR", "SETRTS"}},
        // OUT1, OUT2 and loopback have no Win32 call; they change nothing.
        {mcr_rts | mcr_out2, {}},
    };
    for (const auto& step : steps) {
        // Cleared before the write, so the comparison covers this step alone and an empty list
        // means that no call was made.
        calls.calls.clear();
        EXPECT_FALSE(port->write_port(mcr_port, step.mcr, {}).failed());
        EXPECT_EQ(calls.calls, step.calls) << "MCR " << int(step.mcr);
    }
}

TEST(ComPort, TheFirstWriteWithTheClockLowLowersItBeforeTheData) {
    FakeCommCalls calls;
    auto port = opened(calls);
    // Only RTS is asked for, yet DTR is lowered as well: before the first write the port takes
    // neither line's level as known, so it sends both.
    EXPECT_FALSE(port->write_port(mcr_port, mcr_rts, {}).failed());
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"CLRDTR", "SETRTS"}));
}

TEST(ComPort, TheBreakBitIsSetCommBreakAndClearCommBreak) {
    FakeCommCalls calls;
    auto port = opened(calls);
    // Four writes give two calls, because a write that repeats the current state of the break is
    // dropped.
    for (std::uint8_t lcr : {lcr_break_on, lcr_break_on, lcr_break_off, lcr_break_off}) {
        EXPECT_FALSE(port->write_port(lcr_port, lcr, {}).failed());
    }
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"SETBREAK", "CLRBREAK"}));
    EXPECT_FALSE(port->write_port(0x3F8, 0x55, {}).failed()) << "other registers reach nothing";
    EXPECT_EQ(calls.calls.size(), 2u);
}

TEST(ComPort, AFailedCallIsReportedAndTriedAgainOnTheNextWrite) {
    FakeCommCalls calls;
    auto port = opened(calls);
    port->set_name("COM5");  // as the port table does
    calls.escapes_until_failure = 1;
    // DTR is to go high and RTS low. The clock rises, so the data goes first, and it is CLRRTS
    // that meets the failure.
    const PortResult failed = port->write_port(mcr_port, mcr_dtr, {});
    ASSERT_TRUE(failed.failed());
    const std::string& message = failed.message();
    // ERROR_IO_DEVICE is not one of the removal errors, so the message speaks of a failure and not
    // of a port that went away.
    EXPECT_EQ(message, "COM5: the port failed during the run: " + system_message(ERROR_IO_DEVICE));
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_EQ(failed.status(), EX_IOERR);
    calls.calls.clear();
    EXPECT_FALSE(port->write_port(mcr_port, mcr_dtr, {}).failed());
    // Both calls are made on the second try, so neither line was remembered as set by the first.
    // Had the wanted levels been stored before the calls succeeded, this write would look like a
    // repeat and send nothing.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"CLRRTS", "SETDTR"}))
        << "the line that failed is not taken as set";
}

// The whole cycle through the port: its calls replayed on a pair of
// lines give the very levels of each MCR write, and no call leaves the
// clock rising on data that the single write would not have shown.
TEST(ComPort, TheCycleReachesTheLinesWriteForWriteWithNoExtraClockEdge) {
    FakeCommCalls calls;
    auto port = opened(calls);
    // The value -1 stands for a level not yet known, so a first write that left out one of the
    // lines would fail the comparisons below.
    int dtr = -1, rts = -1;
    // The position is kept from one write to the next, so each logged call is replayed once and
    // the levels build up over the whole run.
    std::size_t replayed = 0;
    const auto replay = [&] {
        for (; replayed < calls.calls.size(); ++replayed) {
            const std::string& call = calls.calls[replayed];
            if (call == "SETDTR") dtr = 1;
            if (call == "CLRDTR") dtr = 0;
            if (call == "SETRTS") rts = 1;
            if (call == "CLRRTS") rts = 0;
        }
    };
    int writes = 0;
    for (const int value : testing::expected_mcr(2)) {
        const auto mcr = static_cast<std::uint8_t>(value);
        // The & binds tighter than the ?:, so each bit is tested first and then turned into 1 or 0
        // to compare with the replayed level.
        const int want_dtr = mcr & mcr_dtr ? 1 : 0, want_rts = mcr & mcr_rts ? 1 : 0;
        // Kept from before the write to recognise a rising clock. The -1 of the start counts as
        // not high, so a first write that raises DTR is checked too.
        const int dtr_before = dtr;
        const std::size_t from = calls.calls.size();
        ASSERT_FALSE(port->write_port(mcr_port, mcr, {}).failed());
        // The first write may need a call for each line; after that one call is the most, so the
        // expected values may not change both lines at once.
        EXPECT_LE(calls.calls.size() - from, writes == 0 ? 2u : 1u) << "write " << writes;
        replay();
        EXPECT_EQ(dtr, want_dtr) << "write " << writes;
        EXPECT_EQ(rts, want_rts) << "write " << writes;
        // A rising clock is the last call of its write, after the data.
        if (dtr_before != 1 && dtr == 1) {
            EXPECT_EQ(calls.calls.back(), "SETDTR") << "write " << writes;
        }
        ++writes;
    }
    // The product is 384. Without this count, a list of expected values that came back empty would
    // pass, since the loop would check nothing.
    EXPECT_EQ(writes, 2 * 4 * 16 * 3);
}

// The messages README.txt explains, quoted there as the port gives them,
// the system's reason as "..." (Wine words it otherwise).
TEST(ComPort, TheWindowsReadmeQuotesEachMessageAsThePortGivesIt) {
    std::ifstream file(LINEPATTERN_WINDOWS_README);
    // Stops here when the file cannot be opened, as the searches below would otherwise fail on an
    // empty text and hide the cause.
    ASSERT_TRUE(file) << LINEPATTERN_WINDOWS_README;
    std::string readme, word;
    while (file >> word) readme += word + " ";  // the lines' wrapping undone
    // Takes the message by value because it swaps the system's reason for three dots in its own
    // copy, then puts the result in quotation marks. A message without that reason is quoted
    // unchanged.
    const auto quoted = [&](std::string message, DWORD error) {
        const std::string reason = system_message(error);
        const std::size_t at = message.find(reason);
        if (at != std::string::npos) message.replace(at, reason.size(), "...");
        return "\"" + message + "\"";
    };
    const struct {
        // One of the two errors is zero in each row, so their sum further down is simply the error
        // that was met.
        DWORD open_error, modem_status_error;
    } refusals[] = {{ERROR_ACCESS_DENIED, 0}, {ERROR_FILE_NOT_FOUND, 0}, {0, ERROR_INVALID_FUNCTION}};
    for (const auto& c : refusals) {
        FakeCommCalls calls;
        calls.open_error = c.open_error;
        calls.modem_status_error = c.modem_status_error;
        const PortOpening opening = open_com_port("COM3", calls);
        ASSERT_FALSE(opening.port);
        const std::string text = quoted(opening.message, c.open_error + c.modem_status_error);
        EXPECT_NE(readme.find(text), std::string::npos) << text;
    }
    FakeCommCalls calls;
    auto port = opened(calls);
    port->set_name("COM3");
    calls.modem_status_error = ERROR_DEVICE_REMOVED;
    const std::string gone = quoted(port->gone().message(), ERROR_DEVICE_REMOVED);
    EXPECT_NE(readme.find(gone), std::string::npos) << gone;
    // The fake still fails its modem status here, yet the advice about names comes back: the name
    // is judged before that answer could matter.
    const std::string misnamed = open_com_port("COM", calls).message;
    const std::string advice = "name one of COM1 to COM256, or sim";
    // Only the end is compared, since the message begins with the name as it was written.
    EXPECT_EQ(misnamed.substr(misnamed.size() - advice.size()), advice) << misnamed;
    EXPECT_NE(readme.find("\"" + advice + "\""), std::string::npos);
}

}  // namespace
}  // namespace linepattern
