// SPDX-License-Identifier: MIT
// Ordinary bad luck, each case in a real terminal (a tmux pane): a signal
// nobody expected, output or a trace that cannot be written, a trace that
// is the program's own input, names a terminal must not see raw. Each
// case asserts the status, the message, the terminal's settings before
// and after, and, where there is one, a trace valid to its last record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/process.h"
#include "support/tmux_pane.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using testing::read_file;
using testing::shell_output;
using testing::wait_until;

struct Case {
    const char* name;
    std::string run;      // sh, in the case's folder; $LP is the program; ends in `exec $LP …`
    int signal;           // sent once the run is in a pause; 0: none
    int status;
    std::string message;  // the whole of stderr, after "linepattern: "; empty: nothing
    bool trace;           // t.vcd must be a valid trace
    std::string setup;    // sh, run before, in the folder
    int then_signal = 0;  // sent after `signal`, once that one has had its effect
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class UnluckyRun : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (!testing::tmux_available()) GTEST_SKIP() << "no tmux";
    }
    std::string path(const std::string& name) const { return folder_.path(name); }

    testing::TemporaryFolder folder_;
    std::unique_ptr<testing::TmuxPane> pane_;
};

TEST_P(UnluckyRun, EndsWithItsStatusItsMessageAndTheTerminalAsFound) {
    const Case& c = GetParam();
    if (!c.setup.empty()) {
        ASSERT_EQ(std::system(("cd '" + path("") + "' && " + c.setup).c_str()), 0) << c.setup;
    }
    // The program's standard error alone in `err`: a shell that reports a
    // death by a signal ("User defined signal 1") writes to the pane.
    std::ofstream(path("run.sh")) << "exec 2> err\necho $$ > pid.new; mv pid.new pid\n"
                                  << "LP='" << LINEPATTERN_BINARY << "'\n"
                                  << c.run << "\n";
    std::ofstream(path("pane.sh")) << "cd '" << path("") << "'\n"
                                   << "stty -g > before\n"
                                   << "sh run.sh\n"
                                   << "echo $? > status.new\n"
                                   << "stty -g > after.new && mv after.new after && mv status.new status\n"
                                   << "sleep 60\n";
    pane_ = std::make_unique<testing::TmuxPane>("sh " + path("pane.sh"), 120, 30);
    const auto exists = [&](const char* name) { return access(path(name).c_str(), F_OK) == 0; };
    ASSERT_TRUE(wait_until([&] { return exists("pid") || exists("status"); })) << "it did not start";
    if (c.signal != 0) {
        const pid_t pid = std::stoi(read_file(path("pid")));
        // Asleep as the program itself, not as the shell before its exec
        // (waiting for its mv), which the signal would end instead.
        const std::string program = std::filesystem::canonical(LINEPATTERN_BINARY).string();
        const auto running_program = [&] {
            std::error_code error;
            return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string() == program &&
                   testing::state_of(pid) == 'S';
        };
        ASSERT_TRUE(wait_until([&] { return running_program() || exists("status"); }));
        kill(pid, c.signal);
        if (c.then_signal != 0) kill(pid, c.then_signal);
    }
    ASSERT_TRUE(wait_until([&] { return exists("status"); })) << "it did not end";
    EXPECT_EQ(std::stoi(read_file(path("status"))), c.status);
    const std::string err = read_file(path("err"));
    if (c.message.empty()) {
        EXPECT_EQ(err, "");
    } else {
        EXPECT_EQ(err, "linepattern: " + c.message + "\n");
    }
    EXPECT_EQ(std::count(err.begin(), err.end(), '\x1b'), 0) << "no raw ESC reaches the terminal";
    const std::string before = read_file(path("before"));
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(read_file(path("after")), before) << "the terminal as found";
    if (c.trace) {
        const std::string text = read_file(path("t.vcd"));
        const auto vcd = testing::parse_vcd(text);
        EXPECT_TRUE(vcd.errors.empty()) << (vcd.errors.empty() ? "" : vcd.errors.front());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << "it ends with a whole line";
        // The last time in the file is a whole record: it has its changes,
        // or it is the end mark after the last.
        EXPECT_GT(vcd.last_time, 0u);
    }
}

// Over 600 bytes, in names a file system takes.
const std::string long_folder = [] {
    std::string folder = "/nonexistent";
    for (int i = 0; i < 6; ++i) folder += "/" + std::string(100, 'd');
    return folder;
}();

const Case cases[] = {
    // Signals the program never used to catch: each ends it in order.
    {"sigusr1", "exec $LP --port sim --trace t.vcd < /dev/zero", SIGUSR1, 128 + SIGUSR1, "", true},
    {"sigalrm", "exec $LP --port sim --trace t.vcd < /dev/zero", SIGALRM, 128 + SIGALRM, "", true},
    {"sigprof", "exec $LP --port sim --trace t.vcd < /dev/zero", SIGPROF, 128 + SIGPROF, "", true},
    // A hang-up ignored by whoever started it (nohup's way) is no end: the
    // SIGTERM after it is, where a SIGHUP taken would have ended it first.
    {"nohup", "trap '' HUP; exec $LP --port sim --trace t.vcd < /dev/zero", SIGHUP, 128 + SIGTERM, "", true, "",
     SIGTERM},
    // The trace at a file-size limit: no SIGXFSZ death, the message, and the
    // file cut back to its last whole record.
    {"file_size_limit", "ulimit -f 40; exec $LP --port sim --trace t.vcd < /dev/zero", 0, EX_IOERR,
     "trace t.vcd: File too large", true},
    // Output nobody can take.
    {"no87_to_full_disk", "export NO87=hello; exec $LP --port sim --trace t.vcd < /dev/zero > /dev/full", 0,
     EX_IOERR, "standard output: No space left on device", true},
    {"help_to_full_disk", "exec $LP --help > /dev/full", 0, EX_IOERR, "standard output: No space left on device",
     false},
    // Closed, it is not quietly made /dev/null for --help: a failed write.
    {"help_to_closed_output", "exec $LP --help >&-", 0, EX_IOERR, "standard output: Bad file descriptor", false},
    {"version_to_full_disk", "exec $LP --version > /dev/full", 0, EX_IOERR,
     "standard output: No space left on device", false},
    // A FIFO whose only reader is gone: the pipe nobody reads.
    {"no87_to_a_closed_pipe",
     "exec 3<>fifo 4>fifo; exec 3<&-; export NO87=hello; exec $LP --port sim --trace t.vcd < /dev/zero >&4 4>&-",
     0, EX_IOERR, "standard output: Broken pipe", true, "mkfifo fifo"},
    // A FIFO nobody reads: refused at once, not waited for in silence.
    {"fifo_without_reader", "exec $LP --port sim --trace fifo < /dev/null", 0, EX_CANTCREAT,
     "trace fifo: no process reads the FIFO", false, "mkfifo fifo"},
    // The trace named as the program's own input or output.
    {"trace_is_input", "exec $LP --port sim --trace input.txt < input.txt", 0, EX_USAGE,
     "trace input.txt: is standard input; name another file", false, "printf 'AB' > input.txt"},
    {"trace_is_output", "exec $LP --port sim --trace out.txt < /dev/null > out.txt", 0, EX_USAGE,
     "trace out.txt: is standard output; name another file", false, "touch out.txt"},
    // As standard error, its one line goes there: nothing in err, and a
    // refusal's status, where a run would have ended with 0.
    {"trace_is_error", "exec $LP --port sim --trace e.txt < /dev/null 2> e.txt", 0, EX_USAGE, "", false,
     "touch e.txt"},
    // Names: never cut, never raw, never empty.
    {"long_trace_name", "exec $LP --port sim --trace " + long_folder + "/t.vcd < /dev/null", 0, EX_CANTCREAT,
     "trace " + long_folder + "/t.vcd: No such file or directory", false},
    {"long_port_name", "exec $LP --port " + long_folder + "/tty < /dev/null", 0, EX_UNAVAILABLE,
     long_folder + "/tty: no such device (No such file or directory); linepattern --list-ports shows those there are", false},
    {"port_name_with_escape", "exec $LP --port \"$(printf '/dev/x\\033[2J')\" < /dev/null", 0, EX_UNAVAILABLE,
     "/dev/x\\e[2J: no such device (No such file or directory); linepattern --list-ports shows those there are", false},
    {"trace_name_with_newline", "exec $LP --port sim --trace \"$(printf 'a\\nb/t.vcd')\" < /dev/null", 0,
     EX_CANTCREAT, "trace a\\nb/t.vcd: No such file or directory", false},
    {"empty_trace_name", "exec $LP --port sim --trace '' < /dev/null", 0, EX_USAGE,
     "the trace file name is empty; usage: linepattern [--port PORT] [--trace FILE] [--no-input] [--cycles N] [--status | --quiet] [PORT], or linepattern --check-lines [--port PORT] [--trace FILE] [--no-input] [--status | --quiet] [PORT], or linepattern --list-ports | --help | --version, or linepattern --remove-stale-lock PORT", false},
    {"help_with_a_value", "exec $LP --help=x", 0, EX_USAGE,
     "option '--help' takes no value; usage: linepattern [--port PORT] [--trace FILE] [--no-input] [--cycles N] [--status | --quiet] [PORT], or linepattern --check-lines [--port PORT] [--trace FILE] [--no-input] [--status | --quiet] [PORT], or linepattern --list-ports | --help | --version, or linepattern --remove-stale-lock PORT",
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnluckyRun, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The trace that was refused for being the input is left as it was.
TEST(UnluckyTrace, ATraceRefusedForBeingTheInputLeavesItUntouched) {
    testing::TemporaryFolder folder;
    std::ofstream(folder.path("input.txt")) << "AB\x1b";
    testing::Launch launch;
    launch.arguments = {"--port", "sim", "--trace", folder.path("input.txt")};
    launch.stdin_path = folder.path("input.txt");
    const testing::Finished finished = testing::Running(launch).wait();
    EXPECT_EQ(finished.exit_status, EX_USAGE);
    EXPECT_EQ(read_file(folder.path("input.txt")), "AB\x1b");
}

}  // namespace
}  // namespace linepattern
