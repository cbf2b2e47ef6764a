// SPDX-License-Identifier: MIT
// LINEPAT.COM under DOSBox, headless. DOSBox's first serial port is a
// null modem that connects to the test's listener and sends each change
// of the port's lines as 0xFF and a status byte: bit 0 RTS, bit 1 DTR,
// bit 2 break.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/expected_frames.h"
#include "support/frame_decoder.h"
#include "support/process.h"
#include "support/redirected_input_cases.h"

#ifndef LINEPATTERN_DOS_PROGRAM
#error "LINEPATTERN_DOS_PROGRAM names LINEPAT.COM"
#endif

namespace linepattern {
namespace {

using testing::frames_in_order;
using testing::read_file;
using testing::TemporaryFolder;

struct LineChange {
    double seconds;  // since the null modem connected
    bool rts, dtr, brk;
};

// Accepts DOSBox's connection and records every line change it reports.
class NullModemListener {
public:
    NullModemListener() {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(socket_, 1);
        socklen_t length = sizeof address;
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { record(); });
    }
    ~NullModemListener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        close(socket_);
    }
    int port() const { return port_; }

    // What has come so far, while DOSBox runs.
    bool break_seen() const { return break_seen_; }
    int rising_edges() const { return rising_edges_; }

    // Everything DOSBox reported, once it has ended: the rest up to the
    // end of its connection.
    std::vector<LineChange> finish() {
        ended_ = true;
        if (thread_.joinable()) thread_.join();
        return changes_;
    }

private:
    void record() {
        pollfd ready{socket_, POLLIN, 0};
        int connection = -1;
        while (!stop_ && !ended_ && connection < 0) {
            if (poll(&ready, 1, 50) > 0) connection = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (connection < 0) return;
        const auto start = std::chrono::steady_clock::now();
        bool escaped = false;
        bool dtr = false;
        int quiet_since_end = 0;
        for (;;) {
            pollfd data{connection, POLLIN, 0};
            if (poll(&data, 1, 50) <= 0) {
                // DOSBox closes the connection as it ends; a second more
                // is only a guard.
                if (stop_ || (ended_ && ++quiet_since_end > 20)) break;
                continue;
            }
            unsigned char block[4096];
            const ssize_t got = read(connection, block, sizeof block);
            if (got <= 0) break;
            const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (ssize_t i = 0; i < got; ++i) {
                if (escaped) {
                    escaped = false;
                    if (block[i] != 0xFF) {
                        const LineChange change{now, (block[i] & 1) != 0, (block[i] & 2) != 0, (block[i] & 4) != 0};
                        changes_.push_back(change);
                        if (change.brk) break_seen_ = true;
                        if (!dtr && change.dtr) ++rising_edges_;
                        dtr = change.dtr;
                    }
                } else if (block[i] == 0xFF) {
                    escaped = true;
                }
            }
        }
        close(connection);
    }

    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> break_seen_{false};
    std::atomic<int> rising_edges_{0};
    std::thread thread_;
    std::vector<LineChange> changes_;
};

struct DosRun {
    std::vector<LineChange> changes;
    std::string output;  // what the program wrote to standard output
    std::string status;  // "ok" for ERRORLEVEL 0
};

struct Keyboard {
    std::string display;  // an X display for DOSBox's window; empty: none
    // What to do while the program runs; `running` tells whether DOSBox
    // still does, so that nothing waits for a program that has gone.
    std::function<void(const NullModemListener&, const std::function<bool()>& running)> typing;
};

// Runs LINEPAT.COM under DOSBox with `before` in the batch file ahead of
// it and standard input from a file holding `input`; or, given a display,
// with the keyboard as its input, typed into by `keyboard.typing`.
DosRun run_in_dosbox(const std::string& input, const std::vector<std::string>& before = {},
                     const Keyboard& keyboard = {}) {
    TemporaryFolder folder;
    const std::string drive = folder.path("c");
    std::filesystem::create_directory(drive);
    std::filesystem::copy_file(LINEPATTERN_DOS_PROGRAM, drive + "/LINEPAT.COM");
    std::ofstream(drive + "/INPUT.TXT", std::ios::binary) << input;
    NullModemListener listener;
    std::ofstream config(folder.path("dosbox.conf"));
    config << "[sdl]\noutput=surface\n[dosbox]\nmemsize=4\n[cpu]\ncycles=max\n"
           << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
           << "[serial]\nserial1=nullmodem server:127.0.0.1 port:" << listener.port() << " transparent:0\n"
           << "[autoexec]\nmount c " << drive << "\nc:\n";
    for (const std::string& line : before) config << line << "\n";
    config << (keyboard.display.empty() ? "LINEPAT.COM < INPUT.TXT > OUT.TXT\n" : "LINEPAT.COM > OUT.TXT\n")
           << "if errorlevel 1 echo bad > STATUS.TXT\n"
           << "if not errorlevel 1 echo ok > STATUS.TXT\n"
           << "exit\n";
    config.close();
    testing::Launch launch;
    launch.program = "dosbox";
    launch.arguments = {"-conf", folder.path("dosbox.conf"), "-noconsole"};
    launch.environment = {"SDL_AUDIODRIVER=dummy", "HOME=" + folder.path("")};
    launch.environment.push_back(keyboard.display.empty() ? "SDL_VIDEODRIVER=dummy" : "DISPLAY=" + keyboard.display);
    testing::Running dosbox(launch);
    if (keyboard.typing) {
        keyboard.typing(listener, [&] {
            const char state = testing::state_of(dosbox.pid());
            return state != 'Z' && state != '?';
        });
    }
    const auto finished = dosbox.wait(std::chrono::seconds(240));
    EXPECT_EQ(finished.exit_status, 0) << finished.err;
    // DOSBox ends with 0 even when it could not start; it says why.
    EXPECT_EQ(finished.out.find("Exit to error"), std::string::npos) << finished.out;
    DosRun run;
    run.changes = listener.finish();
    run.output = read_file(drive + "/OUT.TXT");
    run.status = read_file(drive + "/STATUS.TXT");
    while (!run.status.empty() && (run.status.back() == '\n' || run.status.back() == '\r' || run.status.back() == ' '))
        run.status.pop_back();
    return run;
}

constexpr std::uint64_t microseconds_per_second = 1'000'000;

// RTS at each rising edge of DTR, cut into frames at rests of 20 ms. A
// first frame of 17 edges holds the extra edge of DTR going up from low.
std::vector<testing::DecodedFrame> frames_of(const std::vector<LineChange>& changes) {
    std::vector<testing::DecodedFrame> frames;
    testing::FrameDecoder decoder(20'000);
    for (const LineChange& change : changes) {
        const auto time = static_cast<std::uint64_t>(change.seconds * microseconds_per_second);
        if (auto frame = decoder.lines(time, change.dtr ? '1' : '0', change.rts ? '1' : '0'))
            frames.push_back(*frame);
    }
    if (auto frame = decoder.finish()) frames.push_back(*frame);
    return frames;
}

bool any_line_set(const std::vector<LineChange>& changes) {
    for (const LineChange& change : changes)
        if (change.rts || change.dtr || change.brk) return true;
    return false;
}

// DOSBox's clock steps by about 55 ms: a pause lasts one to three steps.
// The null modem saw DTR low before the program began.
const testing::CycleShape wire_cycles{40'000, 250'000, true, false};

void expect_cycles(const DosRun& run, std::size_t cycles) {
    testing::expect_cycles(frames_of(run.changes), cycles, wire_cycles);
}

class DosBox : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v dosbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "dosbox is not installed";
    }
};

// The cases every system shares (support/redirected_input_cases.h), on
// the PC's serial port: the last change on the wire leaves the break on
// or off, with both lines high after the last bit.
class DosBoxInput : public ::testing::TestWithParam<testing::RedirectedInputCase> {
protected:
    void SetUp() override {
        if (std::system("command -v dosbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "dosbox is not installed";
    }
};

TEST_P(DosBoxInput, AnEscapeByteEndsItsCycleAndTheEndOfInputEndsAtOnce) {
    const testing::RedirectedInputCase& c = GetParam();
    const DosRun run = run_in_dosbox(c.input);
    EXPECT_EQ(run.status, "ok");
    EXPECT_EQ(run.output, "");
    expect_cycles(run, c.cycles);
    ASSERT_FALSE(run.changes.empty());
    EXPECT_EQ(run.changes.back().brk, !c.break_released);
    EXPECT_TRUE(run.changes.back().dtr && run.changes.back().rts);
}

INSTANTIATE_TEST_SUITE_P(Cases, DosBoxInput, ::testing::ValuesIn(testing::redirected_input_cases()),
                         [](const ::testing::TestParamInfo<testing::RedirectedInputCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DosBox, No87WritesItsMessageAndTheSoftwareRealsKeepTheTiming) {
    const DosRun run = run_in_dosbox("\x1b", {"set NO87=  hello"});
    EXPECT_EQ(run.status, "ok");
    EXPECT_EQ(run.output, "hello\r\n");
    expect_cycles(run, 1);
}

// Before DOS 2.10 only the message (code page 437); under DOS 1 not even
// that. Either way the port is never touched.
TEST_F(DosBox, BeforeDos210NothingButTheVersionMessage) {
    const struct {
        const char* version;
        const char* output;
        const char* status;  // DOS 1 has no exit status to give
    } cases[] = {
        {"ver set 2 0", "DOS 2.10 oder h\x94here Version erforderlich\r\n", "ok"},
        {"ver set 1 0", "", nullptr},
    };
    for (const auto& c : cases) {
        const DosRun run = run_in_dosbox("\x1b", {c.version});
        EXPECT_EQ(run.output, c.output) << c.version;
        EXPECT_FALSE(any_line_set(run.changes)) << c.version << ": no line changes";
        if (c.status != nullptr) {
            EXPECT_EQ(run.status, c.status) << c.version;
        }
    }
}

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Keys pressed into DOSBox's window on a virtual X display: the BIOS
// keyboard, as on the PC. Other keys are taken one a cycle; Escape ends it.
TEST_F(DosBox, KeysPressedIntoItsWindowOnlyEscapeEnds) {
    if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // Xvfb picks a free display and names it on standard output once it
    // takes clients. It must not reset when its last client goes: SDL
    // opens the display, closes it, and opens it again at once, and a
    // server busy resetting refuses the second (DOSBox then gives up:
    // "Can't init SDL Couldn't open X11 display"), the more often the
    // busier the machine.
    testing::Launch x_server;
    x_server.program = "Xvfb";
    x_server.arguments = {"-displayfd", "1", "-noreset", "-screen", "0", "800x600x24", "-nolisten", "tcp"};
    testing::Running x(x_server);
    std::string display;
    ASSERT_TRUE(testing::wait_until([&] {
        const std::string out = x.output_so_far();
        if (out.empty() || out.back() != '\n') return false;
        display = ":" + out.substr(0, out.size() - 1);
        return true;
    }, std::chrono::seconds(120))) << "Xvfb did not start";
    const std::string xdotool = "DISPLAY=" + display + " xdotool ";
    bool started = false, focused = false, ready = false, ran_on = false;
    Keyboard keyboard{display, [&](const NullModemListener& lines, const std::function<bool()>& running) {
        // The program runs once the break is on the wire; the window has
        // the focus once xdotool says so. Generous, as DOSBox may start
        // slowly beside a busy machine, but never past DOSBox's end.
        testing::wait_until([&] { return lines.break_seen() || !running(); }, std::chrono::seconds(120));
        started = lines.break_seen();
        focused = started && testing::wait_until([&] {
            return std::system((xdotool + "search --name DOSBox windowfocus --sync >/dev/null 2>&1").c_str()) == 0 ||
                   !running();
        }, std::chrono::seconds(120)) && running();
        ready = started && focused;
        if (!ready) return;
        const int edges_before = lines.rising_edges();
        for (const char* key : {"F1", "Up", "ctrl+c", "a"}) {
            std::system((xdotool + "key " + key + " >/dev/null 2>&1").c_str());
        }
        // Five cycles go by (a key a cycle, and one to spare); it must run on.
        testing::wait_until([&] { return lines.rising_edges() >= edges_before + 5 * 64 || !running(); },
                            std::chrono::seconds(60));
        ran_on = std::system((xdotool + "search --name DOSBox >/dev/null 2>&1").c_str()) == 0;
        std::system((xdotool + "key Escape >/dev/null 2>&1").c_str());
    }};
    const DosRun run = run_in_dosbox("", {}, keyboard);
    x.send(SIGTERM);
    ASSERT_TRUE(started) << "the program did not start: no break on the wire";
    ASSERT_TRUE(focused) << "DOSBox's window took no focus";
    EXPECT_TRUE(ran_on) << "only Escape ends the program";
    EXPECT_EQ(run.status, "ok");
    const auto frames = frames_of(run.changes);
    EXPECT_GE(frames.size(), 4u * 5) << "four keys, one a cycle, then the Escape";
    EXPECT_EQ(frames.size() % 4, 0u) << "whole cycles";
    ASSERT_FALSE(run.changes.empty());
    EXPECT_FALSE(run.changes.back().brk) << "Escape releases the break";
}

}  // namespace
}  // namespace linepattern
