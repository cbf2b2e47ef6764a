// SPDX-License-Identifier: MIT
// The program when something fails in the middle of a run: the port, or
// the trace. Each run is the real start-up in a child process. It must
// end with one line naming what failed, a sysexits status, and the trace
// complete up to the failure.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <functional>
#include <vector>

#include "platform/hosted/forked_program.h"
#include "ports/trace/tracing_port.h"
#include "ports/sim/sim_port.h"
#include "ports/tty/fake_serial_calls.h"
#include "ports/tty/tty_port.h"
#include "platform/linux/quick_time.h"
#include "support/expected_frames.h"
#include "support/process.h"
#include "support/recording_port.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

// A run of the program's own start-up in a child, on the port made by
// `make_port` with its trace in `trace`: standard input a pipe holding a
// byte for each of `cycles` cycles, so that only the port can end the
// run. `unplugger`, if not -1, is an end of the test's that the child
// must not hold.
struct Outcome {
    int status = -1;
    std::string err;
};

// `cycles` bytes of input, its writing end left open; `meanwhile` runs
// while the child does.
Outcome run(const std::function<std::unique_ptr<PortBackend>()>& make_port, const std::string& trace,
            int unplugger = -1, int cycles = 8, const std::function<void(pid_t)>& meanwhile = nullptr,
            const std::function<void()>& in_child = nullptr, const std::vector<std::string>& more_arguments = {}) {
    int input[2];
    EXPECT_EQ(pipe(input), 0);
    const std::string bytes(static_cast<std::size_t>(cycles), '\0');
    EXPECT_EQ(write(input[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    testing::ForkedLaunch launch;
    launch.arguments = {"--port", "/dev/ttyUSB0", "--trace", trace};
    launch.arguments.insert(launch.arguments.end(), more_arguments.begin(), more_arguments.end());
    launch.settings.open_port = [make_port](const char* name, const char* trace_path) {
        std::unique_ptr<PortBackend> port = make_port();
        port->set_name(name);
        return open_traced(std::move(port), trace_path);
    };
    testing::VirtualTime time;
    testing::make_quick(time);
    launch.settings.clock = &time;
    launch.input = input[0];
    launch.in_child = in_child;
    launch.close_in_child = {input[1]};
    if (unplugger >= 0) launch.close_in_child.push_back(unplugger);
    testing::ForkedProgram program(launch);
    close(input[0]);
    if (meanwhile) meanwhile(program.pid());
    Outcome outcome;
    outcome.status = program.wait();
    outcome.err = program.errors();
    close(input[1]);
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
        testing::TemporaryFolder folder;
        const Outcome outcome = run([&] { return open_tty_port("/dev/ttyUSB0", kernel).port; }, folder.path("t.vcd"));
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

// With --status, the status line's last line comes before the message
// that says why the run ended, each on a line of its own.
TEST(PortFailure, EndsTheStatusLineBeforeItsMessage) {
    testing::FakeSerialCalls kernel;
    kernel.failing_write = 400;  // in the third cycle
    kernel.fail_with = EIO;
    testing::TemporaryFolder folder;
    const Outcome outcome = run([&] { return open_tty_port("/dev/ttyUSB0", kernel).port; }, folder.path("t.vcd"), -1,
                                8, nullptr, nullptr, {"--status"});
    EXPECT_EQ(outcome.status, EX_IOERR);
    EXPECT_EQ(outcome.err,
              "linepattern: /dev/ttyUSB0: 0 cycles sent, 0:00:00, break on\n"
              "linepattern: /dev/ttyUSB0: ended after 2 cycles, the port went away (unplugged?), 0:00:00, break on\n"
              "linepattern: /dev/ttyUSB0: the port went away (unplugged?): Input/output error\n");
}

// An adapter that cannot hold TxD in break (cdc-acm without break
// support) refuses the very first write: the run ends there, before the
// first frame, with the port unavailable.
TEST(PortFailure, AnAdapterWithoutABreakEndsTheRunBeforeTheFirstFrame) {
    testing::FakeSerialCalls kernel;
    kernel.failing_write = 1;
    kernel.fail_with = EOPNOTSUPP;
    testing::TemporaryFolder folder;
    const Outcome outcome = run([&] { return open_tty_port("/dev/ttyUSB0", kernel).port; }, folder.path("t.vcd"));
    EXPECT_EQ(outcome.status, EX_UNAVAILABLE);
    EXPECT_EQ(outcome.err, "linepattern: /dev/ttyUSB0: this adapter cannot hold TxD in break\n");
    const auto vcd = testing::parse_vcd(testing::read_file(folder.path("t.vcd")));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    EXPECT_EQ(vcd.wires.at("DTR").changes.size(), 1u) << "no bit was sent";
}

// The trace's file may grow to 100 KiB; the buffer's second block passes it.
TEST(TraceFailure, AWriteThatFailsMidRunEndsItWithAMessage) {
    testing::TemporaryFolder folder;
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const rlimit small{100 * 1024, saved.rlim_max};
    const Outcome outcome = run([] { return std::make_unique<SimPort>(); }, folder.path("t.vcd"), -1, 1000, nullptr,
                                [small] { setrlimit(RLIMIT_FSIZE, &small); });
    EXPECT_EQ(outcome.status, EX_IOERR);
    EXPECT_EQ(outcome.err, "linepattern: trace " + folder.path("t.vcd") + ": File too large\n");
}

// A port that can go away, as a USB adapter does: its watched descriptor
// is the reading end of a pipe, which reports POLLHUP once every writing
// end is closed. It unplugs itself at a given write (its pipe its own,
// made in the child), or the test unplugs it by closing the writing end
// of a pipe it made (the child holds none).
std::unique_ptr<testing::RecordingPort> unpluggable_port(int watched) {
    auto port = std::make_unique<testing::RecordingPort>();
    port->watched = watched;
    port->is_gone = [watched] {
        pollfd device{watched, 0, 0};
        return poll(&device, 1, 0) > 0;
    };
    return port;
}

std::unique_ptr<testing::RecordingPort> unpluggable_port(const int (&ends)[2]) { return unpluggable_port(ends[0]); }

std::unique_ptr<testing::RecordingPort> port_unplugged_at_write(std::size_t write) {
    int ends[2] = {-1, -1};
    EXPECT_EQ(pipe(ends), 0);
    auto port = unpluggable_port(ends[0]);
    port->act_at = write;
    port->action = [writing = ends[1]] { close(writing); };
    return port;
}

constexpr const char* gone = "linepattern: /dev/ttyUSB0: the port went away (unplugged?): No such device\n";

// Unplugged after the first frame: the pause that follows it notices, and
// the run ends there, not at the next frame's first write.
TEST(PortRemoval, InAPauseEndsTheRunThere) {
    testing::TemporaryFolder folder;
    // The break, then the first frame's 48 writes.
    const Outcome outcome = run([] { return port_unplugged_at_write(49); }, folder.path("t.vcd"));
    EXPECT_EQ(outcome.status, EX_IOERR);
    EXPECT_EQ(outcome.err, gone);
    const auto vcd = testing::parse_vcd(testing::read_file(folder.path("t.vcd")));
    int falls = 0;
    for (const auto& change : vcd.wires.at("DTR").changes) falls += change.second == '0';
    EXPECT_EQ(falls, 16) << "the first frame, and not a bit of the second";
}

// Unplugged while the stop test waits for redirected input that never
// comes: the wait ends with the port.
TEST(PortRemoval, WhileWaitingForInputEndsTheRun) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    testing::TemporaryFolder folder;
    const Outcome outcome = run([&] { return unpluggable_port(ends); }, folder.path("t.vcd"),
                                ends[1], 1, [&](pid_t child) {
                                    EXPECT_TRUE(testing::wait_until([&] { return testing::waits_for_input(child); }));
                                    close(ends[1]);
                                });
    close(ends[0]);
    EXPECT_EQ(outcome.status, EX_IOERR);
    EXPECT_EQ(outcome.err, gone);
}

}  // namespace
}  // namespace linepattern
