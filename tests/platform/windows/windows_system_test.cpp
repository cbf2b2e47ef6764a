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
#include "platform/hosted/thrown_exit.h"
#include "platform/windows/console_control.h"
#include "platform/windows/windows_pipe.h"
#include "ports/port_backend.h"

namespace linepattern {
namespace {

using testing::Exited;
using testing::throw_exit;

using testing::RecordingPort;

class NoEvents final : public ConsoleEvents {
public:
    void poll() override {}
    bool peek(INPUT_RECORD&, DWORD&) override { return false; }
    DWORD discard() override { return 0; }
};

using testing::Pipe;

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
// wakes for the one, and looks at the other. The console's case has a
// port that cannot go, so that only the wake-up can end the wait; should
// it not, a byte ends it after a while, and the run ends otherwise.
TEST(WindowsPlatform, AWaitForInputEndsInOrderWhenTheConsoleClosesOrThePortGoes) {
    for (const bool close_console : {true, false}) {
        Pipe pipe;
        PlatformRun run(pipe.read);
        run.port.can_go = !close_console;
        set_console_end_wait(0);
        const HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread meanwhile([&] {
            Sleep(100);
            if (close_console) {
                on_console_event(CTRL_CLOSE_EVENT);
            } else {
                run.port.unplugged = true;
            }
            if (WaitForSingleObject(ended, 10'000) == WAIT_TIMEOUT) pipe.send("A");
        });
        const int status = status_of([&] { run.platform.read_input_byte(); });
        SetEvent(ended);
        meanwhile.join();
        CloseHandle(ended);
        EXPECT_EQ(status, close_console ? console_end_status : EX_IOERR) << close_console;
        EXPECT_EQ(run.port.finishes, 1) << "the trace completed";
        EXPECT_EQ(run.end.cause().kind, close_console ? EndCause::Kind::console_event : EndCause::Kind::port_gone);
    }
}

// The stop test waits on a pipe for as long as it takes: the byte that
// comes later is the one read, and the next stays in the pipe. A port
// that cannot go away is not looked at meanwhile; one that can is.
TEST(WindowsPlatform, AWaitForABytesLaterTakesItAndLooksAtThePortOnlyIfItCanGo) {
    for (const bool can_go : {false, true}) {
        SCOPED_TRACE(can_go ? "a port that can go" : "a port that cannot go");
        Pipe pipe;
        PlatformRun run(pipe.read);
        run.port.can_go = can_go;
        std::thread meanwhile([&] {
            Sleep(300);
            pipe.send("\x1b" "B");
        });
        const InputByte byte = run.platform.read_input_byte();
        meanwhile.join();
        EXPECT_FALSE(byte.end);
        EXPECT_EQ(byte.value, 27);
        EXPECT_EQ(run.end.cause().kind, EndCause::Kind::byte_27);
        DWORD left = 0;
        EXPECT_TRUE(PeekNamedPipe(pipe.read, nullptr, 0, nullptr, &left, nullptr));
        EXPECT_EQ(left, 1u) << "only the byte the stop test took was read";
        if (can_go) {
            EXPECT_GT(run.port.gone_looks.load(), 1) << "looked at while the wait went on";
        } else {
            EXPECT_EQ(run.port.gone_looks.load(), 0);
        }
    }
}

// A wait left before its byte came (the console closed) leaves the read
// with the thread: the byte it takes is the next one read, before those
// that came after it, which the pipe holds by then.
TEST(WindowsPlatform, AReadLeftWaitingGivesItsByteFirst) {
    Pipe pipe;
    PlatformRun run(pipe.read);
    run.port.can_go = false;
    set_console_end_wait(0);
    std::thread meanwhile([&] {
        Sleep(100);
        on_console_event(CTRL_CLOSE_EVENT);
    });
    EXPECT_EQ(status_of([&] { run.platform.read_input_byte(); }), console_end_status);
    meanwhile.join();
    forget_console_end();
    pipe.send("AB");
    std::string got;
    for (int i = 0; i < 2; ++i) got += static_cast<char>(run.platform.read_input_byte().value);
    EXPECT_EQ(got, "AB");
}

// A file is always ready: read at once, byte by byte, to its end.
TEST(WindowsPlatform, AFileIsReadByteByByteToItsEnd) {
    char folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    ASSERT_NE(GetTempFileNameA(folder, "lp", 0, path), 0u);
    const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD sent = 0;
    ASSERT_TRUE(WriteFile(file, "A\x1b", 2, &sent, nullptr));
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    {
        PlatformRun run(file);
        EXPECT_EQ(run.platform.device_info(0), 0);
        std::string got;
        for (;;) {
            const InputByte byte = run.platform.read_input_byte();
            if (byte.end) break;
            got += static_cast<char>(byte.value);
        }
        EXPECT_EQ(got, "A\x1b");
        EXPECT_EQ(run.end.cause().kind, EndCause::Kind::end_of_input);
    }
    CloseHandle(file);
}

}  // namespace
}  // namespace linepattern
