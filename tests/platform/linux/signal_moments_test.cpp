// SPDX-License-Identifier: MIT
// A termination signal at each kind of moment of a run, made to arrive
// exactly there: at the k-th port write (acted on once the frame being
// sent is whole), at the k-th reading of the
// clock, and while the stop test waits for redirected input. Each run is
// a child process with a pseudo-terminal as its controlling terminal and
// the program's own start-up (run_program), signal handling and orderly
// end; it must end with no message, the terminal as it was, and a trace
// that is valid to its end; then it dies by the signal (or, for a signal
// whose default dumps core, exits with 128 + it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "driver/drive_cycle.h"
#include "driver/fake_platform.h"
#include "platform/hosted/forked_program.h"
#include "platform/hosted/start_up_steps.h"
#include "ports/sim/sim_port.h"
#include "ports/trace/tracing_port.h"
#include "platform/linux/quick_time.h"
#include "support/process.h"
#include "support/recording_port.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

enum class Moment { port_write, clock_reading, stop_test };

struct Case {
    Moment moment;
    int k;  // the write or reading the signal arrives at
    int signal;
    int falls;  // DTR falls in the trace: the bits sent before the end
};

// A port with a shift register on the wire, raising the signal at its
// k-th write.
std::unique_ptr<testing::RecordingPort> raising_port(std::size_t k, int signal) {
    auto port = std::make_unique<testing::RecordingPort>();
    port->with_device = true;
    port->act_at = k;
    port->action = [signal] { raise(signal); };
    return port;
}

// A run of the program's own start-up in a child with `terminal` as its
// controlling terminal and `input` as standard input, on the raising
// port with its trace, the signal arranged by `c`. `ignored`: a signal
// the child inherits as ignored, or 0.
struct SignalRun {
    SignalRun(const Case& c, int terminal, int input, const std::string& trace, std::vector<int> close_in_child,
              int ignored = 0) {
        testing::make_quick(time, c.moment == Moment::clock_reading ? c.k : 0, c.signal);
        testing::ForkedLaunch launch;
        launch.arguments = {"--port", "raising", "--trace", trace};
        const int k = c.moment == Moment::port_write ? c.k : 0;
        const int signal = c.signal;
        launch.settings.open_port = [k, signal](const char*, const char* trace_path) {
            return open_traced(raising_port(k, signal), trace_path);
        };
        launch.settings.clock = &time;
        launch.settings.idle_clock = false;
        launch.terminal = terminal;
        launch.input = input;
        launch.ignored_signal = ignored;
        launch.close_in_child = std::move(close_in_child);
        program = std::make_unique<testing::ForkedProgram>(launch);
    }
    testing::VirtualTime time;
    std::unique_ptr<testing::ForkedProgram> program;
};

// The end a termination signal makes, after the orderly end: the death by
// the signal itself, as service managers and shells expect; a signal
// whose default would dump core leaves the status 128 + n instead.
struct SignalEnd {
    int status;  // -1: died
    int signal;
};
SignalEnd end_after(int signal) {
    const int dumps_core[] = {SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS, SIGXCPU, SIGXFSZ};
    for (const int core : dumps_core)
        if (core == signal) return {128 + signal, 0};
    return {-1, signal};
}

void expect_end_after(testing::ForkedProgram& program, int signal) {
    const int status = program.wait();
    const SignalEnd expected = end_after(signal);
    EXPECT_EQ(status, expected.status) << "signal " << signal;
    EXPECT_EQ(program.signal(), expected.signal) << "signal " << signal;
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(SignalMoments, AtAnyMomentTheRunEndsInOrder) {
    const Case cases[] = {
        // Acted on at the end of the frame being sent, at the pause after
        // it: a device never holds a frame cut short. A bit's fall is its
        // second write; a frame is 48 writes.
        {Moment::port_write, 1, SIGTERM, 16},    // the break: the first frame goes out whole
        {Moment::port_write, 2, SIGHUP, 16},     // the first bit's first write
        {Moment::port_write, 3, SIGINT, 16},
        {Moment::port_write, 96, SIGQUIT, 32},   // in the second frame
        {Moment::port_write, 193, SIGTERM, 64},  // the cycle's last write
        // No bit after the pause the reading belongs to; a pause takes
        // eleven or twelve readings here.
        {Moment::clock_reading, 1, SIGHUP, 16},  // the first pause's start reading
        {Moment::clock_reading, 2, SIGINT, 16},
        {Moment::clock_reading, 30, SIGQUIT, 48},
        // Any other signal whose default would end the process, from kill.
        {Moment::port_write, 96, SIGUSR1, 32},
        {Moment::port_write, 96, SIGUSR2, 32},
        {Moment::clock_reading, 30, SIGALRM, 48},
        {Moment::clock_reading, 30, SIGVTALRM, 48},
        {Moment::port_write, 3, SIGPROF, 16},
        {Moment::port_write, 3, SIGPWR, 16},
        {Moment::port_write, 3, SIGXCPU, 16},
        {Moment::port_write, 3, SIGSEGV, 16},  // sent, not a fault
        {Moment::clock_reading, 2, SIGRTMIN, 16},
        {Moment::clock_reading, 2, SIGRTMAX, 16},
        // Three whole cycles, then the wait for a third byte.
        {Moment::stop_test, 0, SIGTERM, 3 * 64},
        {Moment::stop_test, 0, SIGHUP, 3 * 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "moment " << static_cast<int>(c.moment) << ", k " << c.k
                                          << ", signal " << c.signal);
        testing::TemporaryFolder folder;
        int controller = -1, terminal = -1;
        ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
        termios before{};
        ASSERT_EQ(tcgetattr(terminal, &before), 0);
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        // Two cycles' worth of bytes; then the stop test waits on the pipe.
        ASSERT_EQ(write(input[1], "\0\0", 2), 2);

        const std::string trace = folder.path("t.vcd");
        SignalRun run(c, terminal, input[0], trace, {input[1], controller});
        const pid_t child = run.program->pid();
        close(input[0]);

        if (c.moment == Moment::stop_test) {
            EXPECT_TRUE(testing::wait_until([&] { return testing::waits_for_input(child); }));
            termios during{};
            ASSERT_EQ(tcgetattr(terminal, &during), 0);
            EXPECT_EQ(during.c_lflag & ISIG, 0u) << "the signal keys are off during the run";
            kill(child, c.signal);
        }
        expect_end_after(*run.program, c.signal);
        close(input[1]);
        termios after{};
        ASSERT_EQ(tcgetattr(terminal, &after), 0);
        close(terminal);
        close(controller);

        EXPECT_EQ(run.program->errors(), "");
        EXPECT_TRUE(same_settings(before, after)) << "the terminal as it was";
        const auto vcd = testing::parse_vcd(testing::read_file(trace));
        ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
        EXPECT_EQ(vcd.wires.at("TXD").value_at(vcd.last_time), '0') << "the break stays on";
        int falls = 0;
        for (const auto& change : vcd.wires.at("DTR").changes) falls += change.second == '0';
        EXPECT_EQ(falls, c.falls);
    }
}

// nohup's way: a signal the program inherits as ignored stays ignored. A
// SIGHUP, then a SIGTERM, to a run waiting for input: were the SIGHUP
// taken, it would end the run first, with 129.
TEST(SignalMoments, ASignalInheritedAsIgnoredStaysIgnored) {
    testing::TemporaryFolder folder;
    int controller = -1, terminal = -1;
    ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    SignalRun run(Case{Moment::stop_test, 0, 0, 0}, terminal, input[0], folder.path("t.vcd"), {input[1], controller},
                  SIGHUP);
    const pid_t child = run.program->pid();
    close(input[0]);
    EXPECT_TRUE(testing::wait_until([&] { return testing::waits_for_input(child); }));
    kill(child, SIGHUP);
    kill(child, SIGTERM);
    expect_end_after(*run.program, SIGTERM);
    for (int fd : {input[1], terminal, controller}) close(fd);
}

// The keyboard's terminal hangs up, and no SIGHUP reaches the program
// (here it inherits SIGHUP as ignored, as when the session leader ignores
// it): the end of a SIGHUP all the same, not a wait for keys forever.
TEST(SignalMoments, AHungUpTerminalEndsTheRunAsSighupWould) {
    testing::TemporaryFolder folder;
    int controller = -1, terminal = -1;
    ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    SignalRun run(Case{Moment::stop_test, 0, 0, 0}, terminal, terminal, folder.path("t.vcd"), {controller}, SIGHUP);
    close(terminal);
    // Start-up is over once the keyboard is raw.
    EXPECT_TRUE(testing::wait_until([&] {
        termios now{};
        return tcgetattr(controller, &now) == 0 && (now.c_lflag & ICANON) == 0;
    }));
    close(controller);  // the hang-up
    expect_end_after(*run.program, SIGHUP);  // and not a run that went on after the hang-up
    EXPECT_EQ(run.program->errors(), "");
    const auto vcd = testing::parse_vcd(testing::read_file(folder.path("t.vcd")));
    EXPECT_TRUE(vcd.errors.empty()) << vcd.errors.front();
}

// The status line's last line names the signal as a person knows it;
// one without a name of its own, by its number.
TEST(SignalMoments, EachSignalIsNamedAsAPersonKnowsIt) {
    EXPECT_STREQ(signal_name(SIGTERM), "SIGTERM");
    EXPECT_STREQ(signal_name(SIGHUP), "SIGHUP");
    EXPECT_STREQ(signal_name(SIGINT), "SIGINT");
    const std::string real_time = signal_name(SIGRTMIN + 1);
    EXPECT_TRUE(real_time == "signal " + std::to_string(SIGRTMIN + 1) || real_time.rfind("SIGRT", 0) == 0) << real_time;
}

}  // namespace
}  // namespace linepattern
