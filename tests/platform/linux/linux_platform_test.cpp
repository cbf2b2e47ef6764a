// The Linux platform when something fails in the middle of a run: the
// port, or the trace. The program must end with one line naming what
// failed, a sysexits status, and the trace complete up to the failure.
#include "platform/linux/linux_platform.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "driver/drive_cycle.h"
#include "driver/fake_platform.h"
#include "platform/linux/terminal/console.h"
#include "platform/common/orderly_end.h"
#include "ports/trace/tracing_port.h"
#include "ports/sim/sim_port.h"
#include "ports/tty/fake_serial_calls.h"
#include "ports/tty/tty_port.h"
#include "platform/linux/quick_time.h"
#include "support/expected_frames.h"
#include "support/process.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

struct Exited {
    int status;
};
void throw_exit(int status) { throw Exited{status}; }

struct Outcome {
    int status = -1;
    std::string err;
};

// A terminal nobody types on, as far as the keyboard reader sees it: a
// pipe with nothing in it and its writing end open, on standard input for
// the life of the object.
class QuietKeyboard {
public:
    QuietKeyboard() : saved_(dup(0)) {
        EXPECT_EQ(pipe(ends_), 0);
        dup2(ends_[0], 0);
    }
    ~QuietKeyboard() {
        dup2(saved_, 0);
        close(saved_);
        close(ends_[0]);
        close(ends_[1]);
    }

private:
    int saved_;
    int ends_[2] = {-1, -1};
};

Outcome run(PortBackend& port) {
    QuietKeyboard keyboard;
    Console console;  // not started: nothing of the terminal to put back here
    OrderlyEnd end(throw_exit);
    end.attach_port(&port);
    testing::QuickTime time;
    LinuxPlatform platform(port, console, end, TimeOfDayService(time));
    Outcome outcome;
    ::testing::internal::CaptureStderr();
    try {
        drive_cycle(platform);
    } catch (const Exited& exited) {
        outcome.status = exited.status;
    }
    outcome.err = ::testing::internal::GetCapturedStderr();
    return outcome;
}

// The DTR falls before the serial device's `call`-th system call, which
// fails: the register writes of the cycles, written out here, with a
// write that changes nothing making no call.
int falls_before_call(int call) {
    if (call == 1) return 0;  // the break
    int calls = 1, falls = 0, last = -1;
    for (const int value : testing::runs_as_one(testing::expected_mcr(3))) {
        if (++calls == call) return falls;
        if ((last & 1) && !(value & 1)) ++falls;
        last = value;
    }
    return falls;
}

TEST(PortFailure, AtAnyWriteEndsTheRunWithTheTraceCompleteUpToIt) {
    for (const int failing_write : {1, 2, 3, 48, 97, 193, 400}) {
        testing::FakeSerialCalls kernel;
        kernel.failing_write = failing_write;
        kernel.fail_with = failing_write % 2 ? EIO : ENODEV;
        PortOpening opening = open_tty_port("/dev/ttyUSB0", kernel);
        ASSERT_NE(opening.port, nullptr);
        opening.port->set_name("/dev/ttyUSB0");
        testing::TemporaryFolder folder;
        PortOpening traced = open_traced(std::move(opening.port), folder.path("t.vcd").c_str());
        ASSERT_NE(traced.port, nullptr) << traced.message;
        input_redirected = false;  // the keyboard, which the fake never has a key for

        const Outcome outcome = run(*traced.port);
        EXPECT_EQ(outcome.status, EX_IOERR) << failing_write;
        EXPECT_EQ(outcome.err, std::string("linepattern: /dev/ttyUSB0: the port went away (unplugged?): ") +
                                   std::strerror(kernel.fail_with) + "\n");
        const auto vcd = testing::parse_vcd(testing::read_file(folder.path("t.vcd")));
        ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
        // The writes before the failing one are all in the trace: DTR
        // falls once per bit sent.
        int falls = 0;
        for (const auto& change : vcd.wires.at("DTR").changes) falls += change.second == '0';
        EXPECT_EQ(falls, falls_before_call(failing_write)) << "failing write " << failing_write;
    }
}

// An adapter that cannot hold TxD in break (cdc-acm without break
// support) refuses the very first write: the run ends there, before the
// first frame, with the port unavailable.
TEST(PortFailure, AnAdapterWithoutABreakEndsTheRunBeforeTheFirstFrame) {
    testing::FakeSerialCalls kernel;
    kernel.failing_write = 1;
    kernel.fail_with = EOPNOTSUPP;
    PortOpening opening = open_tty_port("/dev/ttyACM0", kernel);
    ASSERT_NE(opening.port, nullptr);
    testing::TemporaryFolder folder;
    PortOpening traced = open_traced(std::move(opening.port), folder.path("t.vcd").c_str());
    ASSERT_NE(traced.port, nullptr) << traced.message;
    input_redirected = false;
    const Outcome outcome = run(*traced.port);
    EXPECT_EQ(outcome.status, EX_UNAVAILABLE);
    EXPECT_EQ(outcome.err, "linepattern: /dev/ttyACM0: this adapter cannot hold TxD in break\n");
    const auto vcd = testing::parse_vcd(testing::read_file(folder.path("t.vcd")));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    EXPECT_EQ(vcd.wires.at("DTR").changes.size(), 1u) << "no bit was sent";
}

// The trace's file may grow to 100 KiB; the buffer's second block passes it.
TEST(TraceFailure, AWriteThatFailsMidRunEndsItWithAMessage) {
    testing::TemporaryFolder folder;
    PortOpening traced = open_traced(std::make_unique<SimPort>(), folder.path("t.vcd").c_str());
    ASSERT_NE(traced.port, nullptr) << traced.message;
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const rlimit small{100 * 1024, saved.rlim_max};
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    input_redirected = false;
    const Outcome outcome = run(*traced.port);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(outcome.status, EX_IOERR);
    EXPECT_EQ(outcome.err, "linepattern: trace " + folder.path("t.vcd") + ": File too large\n");
}

// A port that can go away, as a USB adapter does: its watched descriptor
// is the reading end of a pipe, which reports POLLHUP once the writing end
// is closed. It unplugs itself at a given write, or a test unplugs it.
class UnpluggablePort final : public PortBackend {
public:
    explicit UnpluggablePort(int unplug_at_write = 0) : unplug_at_(unplug_at_write) {
        EXPECT_EQ(pipe(ends_), 0);
    }
    ~UnpluggablePort() override {
        close(ends_[0]);
        unplug();
    }
    int write_port(std::uint16_t port, std::uint8_t value) override {
        if (++writes_ == unplug_at_) unplug();
        return port_.write_port(port, value);
    }
    int watch_descriptor() const override { return ends_[0]; }
    void unplug() {
        if (ends_[1] >= 0) close(ends_[1]);
        ends_[1] = -1;
    }

private:
    SimPort port_;
    int ends_[2] = {-1, -1};
    int unplug_at_, writes_ = 0;
};

constexpr const char* gone = "linepattern: port: the port failed during the run: No such device\n";

// Unplugged after the first frame: the pause that follows it notices, and
// the run ends there, not at the next frame's first write.
TEST(PortRemoval, InAPauseEndsTheRunThere) {
    UnpluggablePort port(49);  // the break, then the first frame's 48 writes
    input_redirected = false;  // a keyboard nobody types on: only the port can end it
    const Outcome outcome = run(port);
    EXPECT_EQ(outcome.status, EX_IOERR);
    EXPECT_EQ(outcome.err, gone);
}

// Unplugged while the stop test waits for redirected input that never
// comes: the wait ends with the port.
TEST(PortRemoval, WhileWaitingForInputEndsTheRun) {
    UnpluggablePort port;
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const int saved = dup(0);
    dup2(input[0], 0);
    input_redirected = true;
    Console console;
    OrderlyEnd end(throw_exit);
    end.attach_port(&port);
    testing::QuickTime time;
    LinuxPlatform platform(port, console, end, TimeOfDayService(time));
    const pid_t self = getpid();
    const long main_thread = syscall(SYS_gettid);
    // Once the run sleeps (only in the wait: the quick clock never does), unplug.
    std::thread unplugger([&] {
        testing::wait_until([&] {
            const std::string stat = testing::read_file("/proc/" + std::to_string(self) + "/task/" +
                                                        std::to_string(main_thread) + "/stat");
            const std::size_t name_end = stat.rfind(')');
            return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'S';
        });
        port.unplug();
    });
    int status = -1;
    ::testing::internal::CaptureStderr();
    try {
        drive_cycle(platform);
    } catch (const Exited& exited) {
        status = exited.status;
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    unplugger.join();
    dup2(saved, 0);
    close(saved);
    close(input[0]);
    close(input[1]);
    EXPECT_EQ(status, EX_IOERR);
    EXPECT_EQ(err, gone);
}

}  // namespace
}  // namespace linepattern
