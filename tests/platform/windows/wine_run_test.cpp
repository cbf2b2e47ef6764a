// SPDX-License-Identifier: MIT
// linepattern.exe under Wine, as a user runs it: the simulated port and
// its trace, the exit statuses, the console in a real terminal (a tmux
// pane), and a COM port mapped to a pseudo-terminal given modem lines by
// pty_modem_lines.so.
//
// Every test has a Wine prefix of its own (wine-prefix: COM1 mapped to
// /dev/null, so that the default port never reaches the machine's
// console), maps in the registry each COM port it names, checks that
// Wine took the mapping, and names no other.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sysexits.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <climits>
#include <cstdio>
#include <thread>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/expected_frames.h"
#include "support/frame_decoder.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/redirected_input_cases.h"
#include "support/start_up_cases.h"
#include "support/tmux_pane.h"
#include "support/vcd_reader.h"

#ifndef LINEPATTERN_WINDOWS_PROGRAM
#error "LINEPATTERN_WINDOWS_PROGRAM names linepattern.exe"
#endif

namespace linepattern {
namespace {

using namespace std::chrono_literals;
using testing::Finished;
using testing::frames_in_order;
using testing::Launch;
using testing::read_file;
using testing::Pty;
using testing::Running;
using testing::shell_output;
using testing::TemporaryFolder;

constexpr std::uint64_t ms = testing::trace_units_per_ms;
const std::string tools = LINEPATTERN_WINDOWS_TOOLS;

std::string shell_quoted(const std::string& text) { return "'" + text + "'"; }

// A prefix of the test's own, in its temporary folder.
class WinePrefix {
public:
    WinePrefix() : prefix_(folder_.path("prefix")) {
        // Wine looks at every serial device it finds, the machine's
        // console too: the test runs only where /dev holds none, as its
        // emulator (without-serial-devices) puts it, and stops before
        // anything of Wine's runs elsewhere.
        if (std::getenv("LINEPATTERN_SERIAL_DEVICES_HIDDEN") == nullptr) {
            throw std::runtime_error("run through tests/platform/windows/without-serial-devices (as ctest does)");
        }
        const int made = std::system((tools + "/wine-prefix " + shell_quoted(prefix_)).c_str());
        EXPECT_EQ(made, 0) << "no Wine prefix";
        EXPECT_EQ(link_of("com1"), "/dev/null");
        expect_no_terminal();
    }
    ~WinePrefix() { wine_command("wineserver -k"); }

    std::string path(const std::string& name) const { return folder_.path(name); }

    // Maps COM port `name` (COM5) to `device`, and checks that Wine's
    // link points there before anything opens it.
    void map(const std::string& name, const std::string& device) {
        wine_command("wine reg add 'HKLM\\Software\\Wine\\Ports' /v " + name + " /t REG_SZ /d " + shell_quoted(device) +
                     " /f");
        // The links are laid out again when the server starts afresh.
        wine_command("wineserver -k; wineserver -w; wine reg query 'HKLM\\Software\\Wine\\Ports'");
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_EQ(link_of(lower), device) << name << " is not mapped as asked";
        expect_no_terminal();
    }

    // No COM name of the prefix leads to a terminal: Wine found no serial
    // device to name (without-serial-devices).
    void expect_no_terminal() const {
        for (int number = 1; number <= 256; ++number) {
            const std::string target = link_of("com" + std::to_string(number));
            EXPECT_NE(target.rfind("/dev/tty", 0), 0u) << "COM" << number << " is " << target;
        }
    }

    std::vector<std::string> environment() const {
        // UTF-8 on the Unix side, so that Wine hands names in any script to
        // the program as they are.
        return {"WINEPREFIX=" + prefix_, "WINEDEBUG=-all", "HOME=" + folder_.path(""), "LC_ALL=C.UTF-8"};
    }

    Launch launch(const std::vector<std::string>& arguments) const {
        Launch launch;
        launch.program = "wine";
        launch.arguments = {LINEPATTERN_WINDOWS_PROGRAM};
        launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
        launch.environment = environment();
        return launch;
    }

    Finished run(const std::vector<std::string>& arguments, const std::string& input = "") const {
        Launch run = launch(arguments);
        run.stdin_pipe = true;
        run.stdin_bytes = input;
        return Running(run).wait(120s);
    }

private:
    std::string link_of(const std::string& name) const {
        char target[PATH_MAX] = {};
        const ssize_t length = readlink((prefix_ + "/dosdevices/" + name).c_str(), target, sizeof target - 1);
        return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
    }
    void wine_command(const std::string& command) const {
        const std::string line = "export WINEPREFIX=" + shell_quoted(prefix_) + " WINEDEBUG=-all; (" + command +
                                 ") >/dev/null 2>&1";
        const int ignored = std::system(line.c_str());
        (void)ignored;
    }

    TemporaryFolder folder_;
    std::string prefix_;
};


std::vector<testing::DecodedFrame> frames_of_trace(const std::string& path, std::string& txd) {
    const auto vcd = testing::parse_vcd(read_file(path));
    EXPECT_TRUE(vcd.errors.empty()) << (vcd.errors.empty() ? "" : vcd.errors.front());
    txd.clear();
    if (vcd.wires.count("TXD") != 0) {
        for (const auto& change : vcd.wires.at("TXD").changes) txd += change.second;
    }
    return testing::decode_frames(vcd, 20 * ms);
}

// The simulated port's trace: its pauses are the program's 0.1 s.
const testing::CycleShape traced_cycles{90 * ms, 150 * ms, false, true};

// The cases every system shares (support/redirected_input_cases.h), on
// the simulated port with its trace.
TEST(WineRun, AnEscapeByteEndsItsCycleAndTheEndOfInputEndsAtOnce) {
    WinePrefix wine;
    for (const testing::RedirectedInputCase& c : testing::redirected_input_cases()) {
        SCOPED_TRACE(c.name);
        const std::string trace = wine.path(std::string(c.name) + ".vcd");
        const Finished finished = wine.run({"--port", "sim", "--trace", trace}, c.input);
        EXPECT_EQ(finished.exit_status, 0) << finished.err;
        EXPECT_EQ(finished.out, "");
        EXPECT_EQ(finished.err, "");
        std::string txd;
        testing::expect_cycles(frames_of_trace(trace, txd), c.cycles, traced_cycles);
        EXPECT_EQ(txd, c.break_released ? "x01" : "x0") << "the break from the start, released only after Escape";
    }
}

// The path as Windows names it under Wine: the root of the Unix tree is
// drive Z.
std::string windows_path(const std::string& path) {
    std::string named = "Z:" + path;
    for (char& c : named) c = c == '/' ? '\\' : c;
    return named;
}

// A pipe of Windows' own as standard input (pipe-input.exe makes it with
// CreatePipe and writes as the steps say), where the cases above have a
// Unix pipe. What pipe-input does, what the run then shows.
struct WindowsPipeCase {
    std::string name;
    std::vector<std::string> steps;  // pipe-input's
    std::size_t cycles;
    std::string cause;                  // as the status line's last line names it
    std::string left;                   // the bytes left in the pipe, in hexadecimal
    const char* cycles_option = nullptr;  // --cycles, if given
};

void check_windows_pipe_case(const WinePrefix& wine, const WindowsPipeCase& c) {
    SCOPED_TRACE(c.name);
    const std::string trace = wine.path("pipe.vcd");
    Launch launch;
    launch.program = "wine";
    launch.arguments = {LINEPATTERN_PIPE_INPUT};
    launch.arguments.insert(launch.arguments.end(), c.steps.begin(), c.steps.end());
    for (const std::string& argument : {std::string("--"), windows_path(LINEPATTERN_WINDOWS_PROGRAM),
                                        std::string("--port"), std::string("sim"), std::string("--status"),
                                        std::string("--trace"), trace}) {
        launch.arguments.push_back(argument);
    }
    if (c.cycles_option != nullptr) {
        launch.arguments.push_back("--cycles");
        launch.arguments.push_back(c.cycles_option);
    }
    launch.environment = wine.environment();
    const Finished finished = Running(launch).wait(120s);
    EXPECT_EQ(finished.exit_status, 0) << finished.err;
    EXPECT_EQ(finished.out, "left " + c.left + "\n");
    const std::string ended = "linepattern: sim: ended after " + std::to_string(c.cycles) +
                              (c.cycles == 1 ? " cycle, " : " cycles, ") + c.cause + ", ";
    EXPECT_NE(finished.err.find(ended), std::string::npos) << finished.err;
    std::string txd;
    testing::expect_cycles(frames_of_trace(trace, txd), c.cycles, traced_cycles);
    EXPECT_EQ(txd, c.cause != "end of input" ? "x01" : "x0") << "the break held at the end of input only";
}

std::string hex_of(const std::string& bytes) {
    std::string hex;
    for (const char c : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        hex += digits;
    }
    return hex;
}

// The cases every system shares, through a Windows pipe: the bytes sent
// at once, then the end.
TEST(WineRun, TheSharedRedirectedInputCasesEndAlikeThroughAWindowsPipe) {
    WinePrefix wine;
    for (const testing::RedirectedInputCase& shared : testing::redirected_input_cases()) {
        WindowsPipeCase c{shared.name, {}, shared.cycles, shared.break_released ? "byte 27 read" : "end of input", ""};
        if (!shared.input.empty()) c.steps.push_back("s" + hex_of(shared.input));
        c.steps.push_back("c");
        check_windows_pipe_case(wine, c);
    }
}

// Bytes that come later, bytes one at a time between the pauses, the end
// with no byte at all. Each stop test waits for its byte; the run ends at
// the one that reads 27 or finds the end, with its cause, as on Linux
// (tests/e2e/stop_test.cpp), and leaves in the pipe the bytes it did not
// take. A run that --cycles ends while the pipe stays open exits all the
// same.
TEST(WineRun, AWindowsPipeEndsTheRunAtTheStopTestThatReads27OrFindsItsEnd) {
    const WindowsPipeCase cases[] = {
        {"27 later", {"w1500", "s1b"}, 1, "byte 27 read", ""},
        {"closed with no byte", {"w1500", "c"}, 1, "end of input", ""},
        {"27 among others", {"s41421b4344"}, 3, "byte 27 read", "4344"},
        {"split across the pauses", {"s41", "w700", "s42", "w300", "s43", "w1000", "s1b45"}, 4, "byte 27 read", "45"},
        {"others, then the end later", {"s4142", "w1000", "c"}, 3, "end of input", ""},
        {"--cycles with the pipe open", {"s4142"}, 2, "--cycles 2 reached", "42", "2"},
    };
    WinePrefix wine;
    for (const WindowsPipeCase& c : cases) check_windows_pipe_case(wine, c);
}

// The cases every hosted system shares, from one table; COM5 is a
// pseudo-terminal without the preloaded modem lines, as Wine sees a pty.
TEST(WineRun, TheStartUpCasesEndAsOnEveryHostedSystem) {
    WinePrefix wine;
    Pty pty;
    wine.map("COM5", pty.name());
    for (const testing::StartUpCase& c : testing::start_up_cases()) {
        if (!c.on_windows) continue;
        TemporaryFolder folder;
        testing::check_start_up_case(c, folder, "COM5", wine.launch({}));
    }
}

TEST(WineRun, InformationGoesToStandardOutputAndErrorsHaveTheirStatus) {
    WinePrefix wine;
    const Finished version = wine.run({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1), "linepattern " LINEPATTERN_VERSION "\n");
    EXPECT_NE(version.out.find("\nLicense MIT: "), std::string::npos) << version.out;
    const Finished help = wine.run({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("COM1 (the default) to COM256"), std::string::npos) << help.out;

    wine.map("COM9", wine.path("nothing-here"));
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        {{"--bogus"}, EX_USAGE, "linepattern: unknown option '--bogus'; usage: linepattern"},
        {{"--help=x"}, EX_USAGE, "linepattern: option '--help' takes no value; usage: linepattern"},
        // Wine opens a link to nothing, then finds no serial port there;
        // Windows says "no such port" (the unit tests show both).
        {{"--port", "COM9"}, EX_UNAVAILABLE, "linepattern: COM9: "},
        {{"--port", "LPT1"}, EX_UNAVAILABLE, "linepattern: LPT1: no such port; name one of COM1 to COM256, or sim"},
        {{"--port", "sim", "--trace", wine.path("no-such-folder/run.vcd")}, EX_CANTCREAT, "linepattern: trace "},
    };
    for (const auto& c : cases) {
        const Finished finished = wine.run(c.arguments);
        EXPECT_EQ(finished.exit_status, c.status) << c.message << "\n" << finished.err;
        EXPECT_EQ(finished.err.rfind(c.message, 0), 0u) << finished.err;
        EXPECT_EQ(finished.err.find('\n'), finished.err.size() - 1) << "one line: " << finished.err;
        EXPECT_EQ(finished.out, "");
    }
}

// What Wine did to the pty's lines, from pty_modem_lines.so's log.
struct ModemLog {
    std::vector<int> states_before_break;  // DTR + 2 RTS, each call
    std::vector<int> states;               // after the break was set
    bool break_set = false;
    bool break_released_last = false;
};

ModemLog read_modem_log(const std::string& path) {
    ModemLog log;
    std::istringstream lines(read_file(path));
    std::string what;
    while (lines >> what) {
        if (what == "SBRK") {
            log.break_set = true;
            log.break_released_last = false;
        } else if (what == "CBRK") {
            log.break_released_last = true;
        } else {
            int dtr = 0, rts = 0;
            lines >> dtr >> rts;
            if (what != "MSET") continue;
            (log.break_set ? log.states : log.states_before_break).push_back(dtr | rts << 1);
            if (log.break_set) log.break_released_last = false;
        }
    }
    return log;
}

// --status into a file: a line at the start and one at the end.
TEST(WineRun, TheStatusInAFileIsALineAtTheStartAndOneAtTheEnd) {
    WinePrefix wine;
    const Finished run = wine.run({"--port", "sim", "--status", "--no-input", "--cycles", "2"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err.rfind("linepattern: sim: 0 cycles sent, 0:00:00, break on, device FCFF\n"
                            "linepattern: sim: ended after 2 cycles, --cycles 2 reached, 0:00:0", 0), 0u) << run.err;
    const std::string end = ", break off, device FFCF\n";
    ASSERT_GE(run.err.size(), end.size());
    EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end) << run.err;
}

TEST(WineRun, AComPortMappedToAPtyFollowsTheCycleLineByLine) {
    WinePrefix wine;
    Pty pty;
    wine.map("COM5", pty.name());
    const std::string log_path = wine.path("modem.log");
    Launch launch = wine.launch({"--port", "COM5"});
    launch.environment.push_back("LD_PRELOAD=" LINEPATTERN_PTY_MODEM_LINES);
    launch.environment.push_back("LINEPATTERN_MODEM_LOG=" + log_path);
    launch.stdin_pipe = true;
    launch.stdin_bytes = "A\x1b";  // two cycles
    const Finished finished = Running(launch).wait(120s);
    ASSERT_EQ(finished.exit_status, 0) << finished.err;

    const ModemLog log = read_modem_log(log_path);
    ASSERT_TRUE(log.break_set) << "no TIOCSBRK";
    EXPECT_TRUE(log.break_released_last) << "TIOCCBRK after the last line change";
    // Before the first bit (Wine's SetCommState, the lines as the program
    // asked: DTR and RTS its own), DTR never rises, so never on RTS 0.
    int last = -1;
    for (const int state : log.states_before_break) {
        if (last >= 0) {
            EXPECT_FALSE(!(last & 1) && (state & 1) && !(state & 2)) << "DTR rose on RTS 0";
        }
        last = state;
    }
    for (const int state : log.states_before_break) EXPECT_EQ(state & 1, 0) << "DTR raised before the break";
    // One line per call: the first write's data comes before its clock;
    // after that the calls are the cycle's MCR values, equal ones folded.
    std::vector<int> folded = testing::runs_as_one(log.states);
    const std::vector<int> expected = testing::runs_as_one(testing::expected_mcr(2));
    ASSERT_FALSE(folded.empty());
    if (folded.front() != expected.front()) {
        EXPECT_EQ(folded.front(), 2) << "RTS set first, DTR still low";
        folded.erase(folded.begin());
    }
    EXPECT_EQ(folded, expected);
}

// The line check through Wine's COM port: GetCommModemStatus reaches
// the pty's lines, and the results are the Linux program's, with the
// plug and without.
TEST(WineRun, TheLineCheckOnAComPortFindsTheLoopbackPlug) {
    WinePrefix wine;
    Pty plugged_pty, bare_pty;
    wine.map("COM5", plugged_pty.name());
    wine.map("COM6", bare_pty.name());
    const auto check = [&](const char* port, bool plug) {
        Launch launch = wine.launch({"--check-lines", "--port", port, "--no-input"});
        launch.environment.push_back("LD_PRELOAD=" LINEPATTERN_PTY_MODEM_LINES);
        if (plug) launch.environment.push_back("LINEPATTERN_MODEM_LOOPBACK=1");
        return launch;
    };
    const Finished with_plug = Running(check("COM5", true)).wait(120s);
    const Finished without = Running(check("COM6", false)).wait(120s);
    EXPECT_EQ(with_plug.exit_status, 0) << with_plug.err;
    EXPECT_EQ(with_plug.out, "DTR: followed by DSR, DCD\nRTS: followed by CTS\nTxD: followed by no input line\n");
    EXPECT_EQ(without.exit_status, 0) << without.err;
    EXPECT_EQ(without.out,
              "DTR: followed by no input line\nRTS: followed by no input line\nTxD: followed by no input line\n");
}

// A COM port whose device goes away mid-run (the pty hung up, whose
// lines' calls then fail as an unplugged adapter's do) ends the run at
// once as the port's removal, in the message and in the last line.
TEST(WineRun, AComPortThatGoesAwayEndsTheRunAsUnplugged) {
    WinePrefix wine;
    Pty pty;
    wine.map("COM5", pty.name());
    const std::string log_path = wine.path("modem.log");
    Launch launch = wine.launch({"--port", "COM5", "--status", "--no-input"});
    launch.environment.push_back("LD_PRELOAD=" LINEPATTERN_PTY_MODEM_LINES);
    launch.environment.push_back("LINEPATTERN_MODEM_LOG=" + log_path);
    Running running(launch);
    // Some cycles' lines are set before the device goes.
    ASSERT_TRUE(testing::wait_until([&] { return read_modem_log(log_path).states.size() >= 100; }, 60s));
    pty.hang_up();
    const Finished finished = running.wait(120s);
    const std::string log = read_file(log_path);
    EXPECT_EQ(finished.exit_status, EX_IOERR) << finished.err << log.substr(log.size() > 400 ? log.size() - 400 : 0);
    EXPECT_NE(finished.err.find(", the port went away (unplugged?), "), std::string::npos) << finished.err;
    EXPECT_NE(finished.err.find("\nlinepattern: COM5: the port went away (unplugged?): "), std::string::npos)
        << finished.err;
    EXPECT_NE(read_file(log_path).find("GONE"), std::string::npos) << "the lines' calls failed";
}

// (A port in use, 75, is the unit tests' to show: Wine lets a second
// process open a serial device that the first opened for itself alone.)
TEST(WineRun, ListsTheComPortsWindowsHas) {
    WinePrefix wine;
    Pty pty;
    wine.map("COM6", pty.name());
    const Finished list = wine.run({"--list-ports"});
    EXPECT_EQ(list.exit_status, 0) << list.err;
    // The heading, then a line a port in the order of their numbers, the
    // device in its column.
    EXPECT_EQ(list.out.rfind("PORT  KIND", 0), 0u) << list.out;
    const std::size_t com1 = list.out.find('\n') + 1;
    EXPECT_EQ(list.out.find("COM1  ", com1), com1) << "in the order of their numbers: " << list.out;
    const std::size_t com6 = list.out.find("\nCOM6  ");
    ASSERT_NE(com6, std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("\\Device\\Serial", com6), list.out.find("  \\Device\\Serial", com6) + 2) << list.out;
    EXPECT_EQ(list.out.find("\\Device\\Serial", com1) - com1, list.out.find("\\Device\\Serial", com6) - com6 - 1)
        << "the device column aligned: " << list.out;
}

// What the Unix side sees of a run that a console event ended: Wine
// passes on the low byte of STATUS_CONTROL_C_EXIT (0xC000013A).
constexpr int unix_status_of_an_event_end = 0x3A;

// The process of `program` (its Windows path, as Wine shows its command
// line) whose command line holds `mark`, a path in the test's own
// folder: a process that a Windows one starts is not the test's child.
pid_t process_with(const std::string& program, const std::string& mark) {
    pid_t found = -1;
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return found;
    while (const dirent* entry = readdir(processes)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        const std::string line = read_file(std::string("/proc/") + entry->d_name + "/cmdline");
        if (line.rfind(program, 0) == 0 && line.find(mark) != std::string::npos) {
            found = static_cast<pid_t>(std::stol(entry->d_name));
        }
    }
    closedir(processes);
    return found;
}

// Ctrl-C reaches a program under Wine as SIGINT, which Wine's console
// sends for the key, and which Wine turns into the console's Ctrl-C
// event (Wine has no Ctrl-Break to send: its console passes on Ctrl-C
// alone). With --no-input it ends the run in order at the end of the
// frame being sent, the last line naming it; with the input read it is
// taken and ignored, and the run ends by its byte 27.
TEST(WineRun, CtrlCEndsANoInputRunInOrderAndIsIgnoredWhereInputIsRead) {
    const struct {
        bool no_input;
        int status;
        const char* cause;
        const char* txd;
    } cases[] = {
        {true, unix_status_of_an_event_end, ", Ctrl-C pressed, ", "x0"},
        {false, 0, ", byte 27 read, ", "x01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.no_input ? "--no-input" : "input read");
        WinePrefix wine;
        const std::string trace = wine.path("run.vcd");
        std::vector<std::string> arguments = {"--port", "sim", "--status", "--trace", trace};
        if (c.no_input) arguments.push_back("--no-input");
        Launch launch = wine.launch(arguments);
        launch.stdin_pipe = true;
        launch.stdin_bytes = std::string(40, 'A') + "\x1b";  // 41 cycles, some 17 s, when read
        Running running(launch);
        ASSERT_TRUE(testing::wait_until([&] { return testing::frames_so_far(trace) >= 8; }, 60s));
        const std::size_t frames_before = testing::frames_so_far(trace);
        running.send(SIGINT);
        const Finished finished = running.wait(120s);
        EXPECT_LT(frames_before, 40u * 4) << "the Ctrl-C came while the run went on";
        EXPECT_EQ(finished.exit_status, c.status) << finished.err;
        EXPECT_NE(finished.err.find("linepattern: sim: ended after "), std::string::npos) << finished.err;
        EXPECT_NE(finished.err.find(c.cause), std::string::npos) << finished.err;
        std::string txd;
        const auto frames = frames_of_trace(trace, txd);
        EXPECT_GE(frames.size(), 8u);
        for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].value, frames_in_order[i % 4]) << i;
        if (!c.no_input) {
            EXPECT_EQ(frames.size(), 41u * 4) << "every byte read, the Ctrl-C ignored";
        }
        EXPECT_EQ(txd, c.txd) << "the break released after the byte 27 only";
    }
}

// The status a Ctrl-C end leaves, as cmd shows it in %ERRORLEVEL%: the
// same as for a console closed, Windows' STATUS_CONTROL_C_EXIT as a
// signed number.
TEST(WineRun, CmdShowsAnEventsEndAsTheStatusOfACtrlCExit) {
    WinePrefix wine;
    const std::string mark = wine.path("run.vcd");
    std::string program = std::string("Z:") + LINEPATTERN_WINDOWS_PROGRAM;
    std::string trace = "Z:" + mark;
    for (std::string* path : {&program, &trace}) {
        for (char& c : *path) c = c == '/' ? '\\' : c;
    }
    Launch launch = wine.launch({});
    // Delayed expansion, as cmd would read %ERRORLEVEL% before the program ran.
    launch.arguments = {"cmd", "/v:on", "/c", program + " --port sim --no-input --trace " + trace +
                                                  " & echo status !ERRORLEVEL!"};
    Running running(launch);
    ASSERT_TRUE(testing::wait_until([&] { return testing::frames_so_far(mark) >= 4; }, 60s));
    const pid_t program_pid = process_with(program, trace);
    ASSERT_GT(program_pid, 0) << "no process of the program";
    ASSERT_EQ(kill(program_pid, SIGINT), 0);
    const Finished finished = running.wait(120s);
    EXPECT_NE(finished.out.find("status -1073741510"), std::string::npos) << finished.out << finished.err;
}

// Every form of a COM port's name that Windows takes reaches the one
// port, and sim in any case is the simulated port, each named in the
// status line as written; the forms Windows refuses are refused, named.
TEST(WineRun, AComPortIsTakenByEveryFormOfItsNameAndSimInAnyCase) {
    WinePrefix wine;
    Pty com5, com10;
    wine.map("COM5", com5.name());
    wine.map("COM10", com10.name());
    const struct {
        const char* port;
        int status;
    } cases[] = {
        {"COM5", 0}, {"com5", 0}, {"\\\\.\\COM5", 0}, {"\\\\.\\com5", 0}, {"COM5:", 0}, {"COM10", 0},
        {"\\\\.\\COM10", 0}, {"SIM", 0}, {"sim", 0}, {"Sim", 0},
        {"COM", EX_UNAVAILABLE}, {"\\\\.\\", EX_UNAVAILABLE}, {"COM5::", EX_UNAVAILABLE},
        {"\\\\.\\COM5:", EX_UNAVAILABLE}, {"LPT1", EX_UNAVAILABLE}, {"simx", EX_UNAVAILABLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        Launch launch = wine.launch({"--port", c.port, "--status"});
        launch.environment.push_back("LD_PRELOAD=" LINEPATTERN_PTY_MODEM_LINES);
        launch.environment.push_back("LINEPATTERN_MODEM_LOG=" + wine.path("modem.log"));
        launch.stdin_pipe = true;
        launch.stdin_bytes = "\x1b";  // one cycle
        const Finished finished = Running(launch).wait(120s);
        EXPECT_EQ(finished.exit_status, c.status) << finished.err;
        const std::string named = std::string("linepattern: ") + c.port + ": ";
        EXPECT_EQ(finished.err.rfind(named, 0), 0u) << finished.err;
        if (c.status == 0) {
            EXPECT_NE(finished.err.find(named + "ended after 1 cycle, byte 27 read, "), std::string::npos)
                << finished.err;
        } else {
            EXPECT_EQ(finished.err, named + "no such port; name one of COM1 to COM256, or sim\n");
        }
    }
}

// The console in a real terminal: Wine's console in a tmux pane takes the
// keys tmux sends.
TEST(WineRun, TheConsoleTakesKeysAndIgnoresAllButEscape) {
    if (!testing::tmux_available()) GTEST_SKIP() << "no tmux";
    WinePrefix wine;
    const std::string trace = wine.path("run.vcd");
    const std::string status = wine.path("status");
    const std::string script = wine.path("run.sh");
    std::string environment;
    for (const std::string& setting : wine.environment()) environment += shell_quoted(setting) + " ";
    {
        std::FILE* file = std::fopen(script.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // The pane's shell takes Ctrl-C (SIGINT, as Wine's console leaves
        // the terminal's ISIG on) as an interactive shell does: it lives
        // on, and Wine turns the signal into the program's Ctrl-C event.
        std::fprintf(file,
                     "trap : INT\nenv %s wine %s --port sim --status --trace %s\necho $? > %s.new && mv %s.new %s\n"
                     "sleep 600\n",
                     environment.c_str(), LINEPATTERN_WINDOWS_PROGRAM, shell_quoted(trace).c_str(),
                     shell_quoted(status).c_str(), shell_quoted(status).c_str(), shell_quoted(status).c_str());
        std::fclose(file);
    }
    testing::TmuxPane pane("sh " + script);
    // Wine's console takes keys once it has switched the pane's terminal
    // out of line input, and the first stop test is past once a cycle is.
    const std::string tty = pane.tty();
    EXPECT_TRUE(testing::wait_until([&] {
        return shell_output("stty -a -F " + shell_quoted(tty) + " 2>&1").find("-icanon") != std::string::npos;
    }));
    EXPECT_TRUE(testing::wait_until([&] { return testing::frames_so_far(trace) >= 4; }, 60s));
    const std::size_t before_keys = testing::frames_so_far(trace);
    const char* const keys[] = {"F1", "Up", "a", "C-c"};
    // A key a cycle: each reaches Wine's console alone, so that its
    // escape sequence is never read in two parts (whose ESC would be an
    // Escape of Wine's making).
    for (const char* key : keys) {
        const std::size_t before = testing::frames_so_far(trace);
        pane.send_keys(key);
        EXPECT_TRUE(testing::wait_until(
            [&] { return !read_file(status).empty() || testing::frames_so_far(trace) >= before + 4; }, 60s));
    }
    // One key a cycle, and a cycle more: every one of them was taken and
    // ignored, and the run goes on.
    const std::size_t past_keys = before_keys + 4 * (std::size(keys) + 1);
    EXPECT_TRUE(testing::wait_until([&] { return !read_file(status).empty() || testing::frames_so_far(trace) >= past_keys; },
                                    60s));
    EXPECT_EQ(read_file(status), "") << "it ended before Escape";
    pane.send_keys("Escape");
    EXPECT_TRUE(testing::wait_until([&] { return !read_file(status).empty(); }, 60s));
    EXPECT_EQ(read_file(status), "0\n");
    // The status line in the console: its last line in place of the others.
    const std::string screen = pane.tmux("capture-pane -p -J");
    EXPECT_EQ(screen.find(" cycles sent, "), std::string::npos) << screen;
    EXPECT_NE(screen.find("sim: ended after "), std::string::npos) << screen;
    EXPECT_NE(screen.find(", Escape pressed, "), std::string::npos) << screen;
    std::string txd;
    const auto frames = frames_of_trace(trace, txd);
    EXPECT_GE(frames.size(), past_keys);
    EXPECT_EQ(frames.size() % 4, 0u) << "whole cycles only";
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].value, frames_in_order[i % 4]) << i;
    EXPECT_EQ(txd, "x01");
}

// The screen's rows, white space at their ends dropped, empty ones left
// out; `joined`: a wrapped line as one.
std::vector<std::string> screen_rows(const testing::TmuxPane& pane, bool joined = false) {
    std::vector<std::string> rows;
    std::istringstream screen(pane.tmux(joined ? "capture-pane -p -J" : "capture-pane -p"));
    for (std::string row; std::getline(screen, row);) {
        row = testing::trimmed(row);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

bool shows(const testing::TmuxPane& pane, const std::string& text) {
    for (const std::string& row : screen_rows(pane)) {
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}

// Plain `linepattern.exe --port sim` in Wine's console, 40 columns wide:
// the line is there without --status, says what runs and that Escape
// ends it, says so again after another key, and no line wraps, the last
// one too: the console's own width is the line's.
TEST(WineRun, TheConsoleShowsWhatRunsAndHowToEndItWithinItsWidth) {
    if (!testing::tmux_available()) GTEST_SKIP() << "no tmux";
    WinePrefix wine;
    const std::string trace = wine.path("run.vcd");
    const std::string status = wine.path("status");
    std::string environment;
    for (const std::string& setting : wine.environment()) environment += shell_quoted(setting) + " ";
    std::ofstream(wine.path("run.sh")) << "env " << environment << "wine " << LINEPATTERN_WINDOWS_PROGRAM
                                       << " --port sim --trace " << shell_quoted(trace) << "\necho $? > "
                                       << shell_quoted(status) << ".new && mv " << shell_quoted(status) << ".new "
                                       << shell_quoted(status) << "\nsleep 600\n";
    testing::TmuxPane pane("sh " + wine.path("run.sh"), 40, 24);
    ASSERT_TRUE(testing::wait_until([&] { return shows(pane, "Escape ends it"); }, 60s))
        << pane.tmux("capture-pane -p");
    EXPECT_TRUE(shows(pane, "sim")) << pane.tmux("capture-pane -p");
    ASSERT_TRUE(testing::wait_until([&] { return shows(pane, " cycles sent"); }, 60s)) << pane.tmux("capture-pane -p");
    pane.send_keys("a");
    ASSERT_TRUE(testing::wait_until([&] { return shows(pane, "sim: only Escape ends it"); }, 60s))
        << pane.tmux("capture-pane -p");
    EXPECT_EQ(read_file(status), "") << "it ended before Escape";
    pane.send_keys("Escape");
    ASSERT_TRUE(testing::wait_until([&] { return !read_file(status).empty(); }, 60s));
    EXPECT_EQ(read_file(status), "0\n");
    const std::vector<std::string> rows = screen_rows(pane);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "sim: ended, Escape pressed") << pane.tmux("capture-pane -p");
    EXPECT_EQ(screen_rows(pane, true), rows) << "a line wrapped:\n" << pane.tmux("capture-pane -p");
    for (const std::string& row : rows) EXPECT_LT(row.size(), 40u) << row;
}

// A COM port in Wine's console: the first line names it with what
// Windows knows of it, its device in the registry.
TEST(WineRun, TheConsoleNamesAComPortByWhatWindowsKnowsOfIt) {
    if (!testing::tmux_available()) GTEST_SKIP() << "no tmux";
    WinePrefix wine;
    Pty pty;
    wine.map("COM5", pty.name());
    const std::string status = wine.path("status");
    std::string environment = "LD_PRELOAD=" LINEPATTERN_PTY_MODEM_LINES " ";
    for (const std::string& setting : wine.environment()) environment += shell_quoted(setting) + " ";
    std::ofstream(wine.path("run.sh")) << "env " << environment << "wine " << LINEPATTERN_WINDOWS_PROGRAM
                                       << " --port COM5\necho $? > " << shell_quoted(status) << ".new && mv "
                                       << shell_quoted(status) << ".new " << shell_quoted(status) << "\nsleep 600\n";
    testing::TmuxPane pane("sh " + wine.path("run.sh"));
    ASSERT_TRUE(testing::wait_until([&] { return shows(pane, "linepattern: COM5 (serial port \\Device\\Serial"); }, 60s))
        << pane.tmux("capture-pane -p");
    EXPECT_TRUE(shows(pane, "): running, Escape ends it")) << pane.tmux("capture-pane -p");
    pane.send_keys("Escape");
    ASSERT_TRUE(testing::wait_until([&] { return !read_file(status).empty(); }, 60s));
    EXPECT_EQ(read_file(status), "0\n");
    EXPECT_TRUE(shows(pane, "COM5: ended after ")) << pane.tmux("capture-pane -p");
}

// With --no-input in the console (Wine's, in a tmux pane) Ctrl-C ends
// the run in order at the end of the frame being sent, the console's
// status line naming it, the status Windows gives a Ctrl-C end.
TEST(WineRun, InTheConsoleCtrlCEndsANoInputRunInOrder) {
    if (!testing::tmux_available()) GTEST_SKIP() << "no tmux";
    WinePrefix wine;
    const std::string trace = wine.path("run.vcd");
    const std::string status = wine.path("status");
    std::string environment;
    for (const std::string& setting : wine.environment()) environment += shell_quoted(setting) + " ";
    std::ofstream(wine.path("run.sh")) << "trap : INT\nenv " << environment << "wine " << LINEPATTERN_WINDOWS_PROGRAM
                                       << " --port sim --no-input --status --trace " << shell_quoted(trace)
                                       << "\necho $? > " << shell_quoted(status) << ".new && mv "
                                       << shell_quoted(status) << ".new " << shell_quoted(status) << "\nsleep 600\n";
    testing::TmuxPane pane("sh " + wine.path("run.sh"), 200, 24);
    ASSERT_TRUE(testing::wait_until([&] { return testing::frames_so_far(trace) >= 8; }, 60s));
    pane.send_keys("C-c");
    ASSERT_TRUE(testing::wait_until([&] { return !read_file(status).empty(); }, 60s));
    EXPECT_EQ(read_file(status), std::to_string(unix_status_of_an_event_end) + "\n");
    const std::string screen = pane.tmux("capture-pane -p -J");
    EXPECT_NE(screen.find("linepattern: sim: ended after "), std::string::npos) << screen;
    EXPECT_NE(screen.find(", Ctrl-C pressed, "), std::string::npos) << screen;
    std::string txd;
    const auto frames = frames_of_trace(trace, txd);
    EXPECT_GE(frames.size(), 8u);
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].value, frames_in_order[i % 4]) << i;
    EXPECT_EQ(txd, "x0") << "the break as the end leaves it on the simulated port";
}

// A message to the console in Wine's console (a tmux pane, the terminal
// in UTF-8): written as characters, so that a Greek name reads as it was
// given, not as its UTF-8 bytes through the console's code page.
TEST(WineRun, TheConsoleShowsAMessageInItsOwnScript) {
    if (!testing::tmux_available()) GTEST_SKIP() << "no tmux";
    WinePrefix wine;
    const std::string name = "\xce\xb4\xce\xbf\xce\xba\xce\xb9\xce\xbc\xce\xae";  // Greek
    const std::string trace = wine.path("no-such-folder/" + name + ".vcd");
    const std::string status = wine.path("status");
    std::string environment;
    for (const std::string& setting : wine.environment()) environment += shell_quoted(setting) + " ";
    std::ofstream(wine.path("run.sh")) << "env " << environment << "wine " << LINEPATTERN_WINDOWS_PROGRAM
                                       << " --port sim --trace " << shell_quoted(trace) << "\necho $? > "
                                       << shell_quoted(status) << ".new && mv " << shell_quoted(status) << ".new "
                                       << shell_quoted(status) << "\nsleep 600\n";
    testing::TmuxPane pane("LC_ALL=C.UTF-8 sh " + wine.path("run.sh"), 200, 24);
    ASSERT_TRUE(testing::wait_until([&] { return !read_file(status).empty(); }, 60s));
    EXPECT_EQ(read_file(status), "73\n");
    const std::string screen = pane.tmux("capture-pane -p -J -t pane");
    EXPECT_NE(screen.find("linepattern: trace "), std::string::npos) << screen;
    EXPECT_NE(screen.find(name + ".vcd: "), std::string::npos) << screen;
}

}  // namespace
}  // namespace linepattern
