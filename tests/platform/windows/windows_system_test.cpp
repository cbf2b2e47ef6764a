// SPDX-License-Identifier: MIT
// The hosted platform on Windows' half: standard input as the system
// finds it, bytes of redirected input, failures, and the console closed.
#include "platform/windows/windows_system.h"
#include "support/recording_port.h"

#include <gtest/gtest.h>
#include <io.h>
#include <sysexits.h>

#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "driver/stop_key.h"
#include "platform/hosted/orderly_end.h"
#include "platform/hosted/status_line.h"
#include "platform/hosted/start_up_steps.h"
#include "platform/hosted/hosted_platform.h"
#include "platform/windows/console_control.h"
#include "ports/port_backend.h"

namespace linepattern {
namespace {

struct Exited {
    int status;
};

void throw_exit(int status) { throw Exited{status}; }

using testing::RecordingPort;

class NoEvents final : public ConsoleEvents {
public:
    void poll() override {}
    bool peek(INPUT_RECORD&, DWORD&) override { return false; }
    DWORD discard() override { return 0; }
};

// A pipe whose reading end is the platform's standard input.
struct Pipe {
    Pipe() { EXPECT_TRUE(CreatePipe(&read, &write, nullptr, 0)); }
    ~Pipe() {
        CloseHandle(read);
        if (write != nullptr) CloseHandle(write);
    }
    void send(const std::string& bytes) {
        DWORD sent = 0;
        EXPECT_TRUE(WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &sent, nullptr));
    }
    void close_writer() {
        CloseHandle(write);
        write = nullptr;
    }
    HANDLE read = nullptr, write = nullptr;
};

struct PlatformRun {
    explicit PlatformRun(HANDLE input, RunLimits limits = {})
        : system(open_windows_system(input, &events)), platform(port, *system, end, TimeOfDayService(), limits) {
        forget_console_end();
        end.attach_port(&port);
        end.attach_console(system.get());
    }
    ~PlatformRun() { forget_console_end(); }
    RecordingPort port;
    NoEvents events;
    std::unique_ptr<HostSystem> system;
    OrderlyEnd end{throw_exit};
    HostedPlatform platform;
};

int status_of(const std::function<void()>& step) {
    try {
        step();
    } catch (const Exited& exited) {
        return exited.status;
    }
    return -1;
}

TEST(WindowsPlatform, APipeIsRedirectedInputReadByteByByteToItsEnd) {
    Pipe pipe;
    PlatformRun run(pipe.read);
    EXPECT_TRUE(redirected_by(run.platform.device_info(0)));
    EXPECT_EQ(run.platform.device_info(0), 0);
    pipe.send("A\x1b");
    pipe.close_writer();
    std::string got;
    for (;;) {
        const InputByte byte = run.platform.read_input_byte();
        if (byte.end) break;
        got += static_cast<char>(byte.value);
    }
    EXPECT_EQ(got, "A\x1b");
    EXPECT_TRUE(run.platform.read_input_byte().end) << "the end stays the end";
}

TEST(WindowsPlatform, NulIsACharacterDeviceThatIsNoConsoleAndEndsAtOnce) {
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    {
        PlatformRun run(nul);
        EXPECT_EQ(run.platform.device_info(0), device_is_character);
        EXPECT_TRUE(redirected_by(run.platform.device_info(0)));
        EXPECT_TRUE(run.platform.read_input_byte().end);
        run.platform.switch_off_break_checking();  // no console: nothing to change, no failure
    }
    CloseHandle(nul);
}

TEST(WindowsPlatform, AFailedReadEndsTheRunWithItsReasonAndTheTraceFinished) {
    Pipe pipe;
    PlatformRun run(pipe.write);  // the writing end cannot be read
    EXPECT_EQ(status_of([&] { run.platform.read_input_byte(); }), EX_IOERR);
    EXPECT_EQ(run.port.finishes, 1);
}

TEST(WindowsPlatform, APortFailureEndsTheRunWithThePortsStatus) {
    Pipe pipe;
    PlatformRun run(pipe.read);
    run.port.fail_at = 1;
    EXPECT_EQ(status_of([&] { run.platform.write_port(0x3FC, 1); }), EX_IOERR);
    EXPECT_EQ(run.port.finishes, 1);
}

// An event that ends the run, mid-frame: the frame goes out whole, and
// the run ends at the pause after it, in order, the cause named. Ctrl-C
// and Ctrl-Break end it so with --no-input only; where the keys are read
// (break checking switched off) the run goes on.
TEST(WindowsPlatform, AnEventEndsTheRunInOrderAtTheFramesEndUnlessTheKeysAreRead) {
    const struct {
        DWORD event;
        bool no_input;
        const char* cause;  // null: the run goes on
    } cases[] = {
        {CTRL_CLOSE_EVENT, false, "console closed"},  {CTRL_CLOSE_EVENT, true, "console closed"},
        {CTRL_C_EVENT, true, "Ctrl-C pressed"},       {CTRL_BREAK_EVENT, true, "Ctrl-Break pressed"},
        {CTRL_LOGOFF_EVENT, false, "logged off"},     {CTRL_C_EVENT, false, nullptr},
        {CTRL_BREAK_EVENT, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "event " << c.event << (c.no_input ? " with --no-input" : ""));
        Pipe pipe;
        PlatformRun run(pipe.read, RunLimits{c.no_input, 0});
        run.platform.switch_off_break_checking();
        run.platform.write_port(0x3FB, 0x40);
        set_console_end_wait(0);
        EXPECT_TRUE(on_console_event(c.event));
        run.platform.write_port(0x3FC, 3);
        const int status = status_of([&] { run.platform.read_clock(); });
        EXPECT_EQ(run.port.writes.size(), 2u) << "the frame's write went out";
        if (c.cause == nullptr) {
            EXPECT_EQ(status, -1) << "the run went on";
            EXPECT_EQ(run.port.finishes, 0);
            continue;
        }
        EXPECT_EQ(status, console_end_status);
        EXPECT_EQ(run.port.finishes, 1) << "the trace completed";
        EXPECT_EQ(end_cause_text(run.end.cause()), c.cause);
    }
}

// A launcher or service may start the program with no standard input at
// all: it is made NUL, which reads as empty, as a closed one on Linux.
// Windows keeps no lock files: --remove-stale-lock is a wrong command
// line there, said in one line, whatever the port.
TEST(WindowsPlatform, KeepsNoLockFilesToRemove) {
    for (const char* port : {"COM3", "sim"}) {
        std::string message;
        EXPECT_EQ(remove_stale_lock(port, message), EX_USAGE) << port;
        EXPECT_EQ(message,
                  "option '--remove-stale-lock': Windows keeps no lock files (a COM port is held only while open)")
            << port;
    }
}

TEST(WindowsPlatform, AMissingStandardInputBecomesNul) {
    const HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
    const int saved_fd = _dup(0);  // prepare_standard_streams puts NUL on descriptor 0 too
    SetStdHandle(STD_INPUT_HANDLE, nullptr);
    prepare_standard_streams();
    const HANDLE made = GetStdHandle(STD_INPUT_HANDLE);
    const DWORD type = GetFileType(made);
    {
        PlatformRun run(made);
        EXPECT_EQ(run.platform.device_info(0), device_is_character) << "a device that is no console";
        EXPECT_TRUE(run.platform.read_input_byte().end);
    }
    SetStdHandle(STD_INPUT_HANDLE, saved);
    if (saved_fd >= 0) {
        _dup2(saved_fd, 0);  // closes the NUL descriptor, and its handle with it
        _close(saved_fd);
    }
    EXPECT_EQ(type, static_cast<DWORD>(FILE_TYPE_CHAR));
}

// While the stop test waits on a pipe that sends nothing, the console
// closed or the port gone away ends the run in order, at once: the wait
// looks at both.
TEST(WindowsPlatform, AWaitForInputEndsInOrderWhenTheConsoleClosesOrThePortGoes) {
    for (const bool close_console : {true, false}) {
        Pipe pipe;
        PlatformRun run(pipe.read);
        set_console_end_wait(0);
        std::thread meanwhile([&] {
            Sleep(100);
            if (close_console) {
                on_console_event(CTRL_CLOSE_EVENT);
            } else {
                run.port.unplugged = true;
            }
        });
        const int status = status_of([&] { run.platform.read_input_byte(); });
        meanwhile.join();
        EXPECT_EQ(status, close_console ? console_end_status : EX_IOERR) << close_console;
        EXPECT_EQ(run.port.finishes, 1) << "the trace completed";
        EXPECT_EQ(run.end.cause().kind, close_console ? EndCause::Kind::console_event : EndCause::Kind::port_gone);
    }
}

}  // namespace
}  // namespace linepattern
