// The real program on the simulated port, as a user runs it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sysexits.h>

#include <thread>

#include "support/expected_frames.h"
#include "support/process.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using namespace std::chrono_literals;
using testing::decode_frames;
using testing::Finished;
using testing::Launch;
using testing::parse_vcd;
using testing::read_file;
using testing::Running;
using testing::TemporaryFolder;

constexpr std::uint64_t ms = testing::trace_units_per_ms;
using testing::frames_in_order;

bool tool_exists(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class SimulatedRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TemporaryFolder;
        trace_path_ = folder_->path("run.vcd");
        // Bytes of 0 one per stop test: the cycle goes on until the signal.
        Launch launch;
        launch.arguments = {"--port", "sim", "--trace", trace_path_};
        launch.stdin_path = "/dev/zero";
        Running run(launch);
        std::this_thread::sleep_for(1500ms);
        run.send(SIGTERM);
        finished_ = run.wait();
    }
    static void TearDownTestSuite() { delete folder_; }

    // A failure in SetUpTestSuite would only skip the tests.
    void SetUp() override { ASSERT_NE(finished_.exit_status + finished_.signal, -1) << "the run did not take place"; }

    static TemporaryFolder* folder_;
    static std::string trace_path_;
    static Finished finished_;
};

TemporaryFolder* SimulatedRun::folder_;
std::string SimulatedRun::trace_path_;
Finished SimulatedRun::finished_;

TEST_F(SimulatedRun, EndsBySignalWithTheDocumentedStatusAndNoOutput) {
    EXPECT_EQ(finished_.exit_status, 128 + SIGTERM);
    EXPECT_EQ(finished_.out, "");
    EXPECT_EQ(finished_.err, "");
}

TEST_F(SimulatedRun, TraceDecodesToTheFramesInOrderWithTheirPauses) {
    const auto vcd = parse_vcd(read_file(trace_path_));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    const auto frames = decode_frames(vcd, 20 * ms);
    ASSERT_GE(frames.size(), 8u) << "1.5 s holds a dozen frames";
    // The last frame may have been cut short by the signal.
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        EXPECT_EQ(frames[i].bits, 16) << "frame " << i;
        EXPECT_EQ(frames[i].value, frames_in_order[i % 4]) << "frame " << i;
        EXPECT_EQ(frames[i].outputs_known, 0xFFFF) << "frame " << i;
        EXPECT_EQ(frames[i].outputs, frames_in_order[i % 4]) << "the device holds the frame";
        const std::uint64_t gap = frames[i + 1].first_edge - frames[i].last_edge;
        EXPECT_GE(gap, 90 * ms) << "after frame " << i;
        EXPECT_LE(gap, 120 * ms) << "after frame " << i;
    }
}

TEST_F(SimulatedRun, BreakIsOnBeforeTheFirstBitAndStaysOn) {
    const auto vcd = parse_vcd(read_file(trace_path_));
    const auto& txd = vcd.wires.at("TXD").changes;
    ASSERT_EQ(txd.size(), 2u) << "x, then the break for the whole run";
    EXPECT_EQ(txd[1].second, '0');
    const auto& dtr = vcd.wires.at("DTR").changes;
    ASSERT_GE(dtr.size(), 2u);
    EXPECT_LT(txd[1].first, dtr[1].first) << "the break comes before DTR is first written";
}

TEST_F(SimulatedRun, TraceOpensInGtkwaveTools) {
    if (!tool_exists("vcd2fst")) GTEST_SKIP() << "vcd2fst (gtkwave) is not installed";
    const std::string fst = folder_->path("run.fst");
    EXPECT_EQ(std::system(("vcd2fst -v '" + trace_path_ + "' -f '" + fst + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_GT(read_file(fst).size(), 0u);
}

TEST_F(SimulatedRun, TraceOpensInSigrok) {
    if (!tool_exists("sigrok-cli")) GTEST_SKIP() << "sigrok-cli is not installed";
    // libsigrok makes a sample per time unit; downsampling to 1 µs keeps
    // the pulses and the run short.
    const std::string command = "sigrok-cli -I vcd:downsample=1000 -i '" + trace_path_ +
                                "' -O bits -C DTR 2>&1 | head -c 100000";
    const std::string output = testing::shell_output(command);
    EXPECT_NE(output.find("DTR"), std::string::npos) << output.substr(0, 500);
    EXPECT_NE(output.find('1'), std::string::npos) << output.substr(0, 500);
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    Finished help = Running(Launch{{"--help"}}).wait();
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("--port PORT"), std::string::npos);
    EXPECT_NE(help.out.find("--trace FILE"), std::string::npos);
    Finished version = Running(Launch{{"--version"}}).wait();
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out.rfind("linepattern ", 0), 0u) << version.out;
}

TEST(CommandLine, WrongUseGivesOneLineAndUsageStatus) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--bogus"}, {"--port"}, {"--port", "sim", "stray"}}) {
        Finished finished = Running(Launch{arguments}).wait();
        EXPECT_EQ(finished.exit_status, EX_USAGE);
        EXPECT_EQ(finished.out, "");
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
        EXPECT_EQ(finished.err.rfind("linepattern: ", 0), 0u) << finished.err;
    }
}

TEST(CommandLine, ATraceThatCannotBeWrittenStopsTheRunBeforeItStarts) {
    TemporaryFolder folder;
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder.path("missing/run.vcd"), "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (const auto& c : cases) {
        Finished finished = Running(Launch{{"--port", "sim", "--trace", c.path}}).wait(10s);
        EXPECT_EQ(finished.exit_status, EX_CANTCREAT) << c.path;
        EXPECT_NE(finished.err.find(c.path), std::string::npos) << finished.err;
        EXPECT_NE(finished.err.find(c.reason), std::string::npos) << finished.err;
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
    }
}

}  // namespace
}  // namespace linepattern
