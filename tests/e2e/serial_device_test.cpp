// The real program on serial devices the host can offer safely: pseudo-
// terminals, which take the break but have no modem lines, and things
// that are not serial devices at all. (Real UARTs are tested in a guest.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <sysexits.h>
#include <unistd.h>

#include "support/process.h"
#include "support/vcd_reader.h"

namespace linepattern {
namespace {

using testing::Finished;
using testing::Launch;
using testing::parse_vcd;
using testing::read_file;
using testing::Running;
using testing::TemporaryFolder;

class PseudoTerminal {
public:
    PseudoTerminal() {
        if (openpty(&controller_, &device_, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty";
        path_ = ttyname(device_);
    }
    ~PseudoTerminal() {
        close(controller_);
        close(device_);
    }
    const std::string& path() const { return path_; }
    int device() const { return device_; }

private:
    int controller_ = -1, device_ = -1;
    std::string path_;
};

Finished run_on(const std::string& port, const std::string& trace = "") {
    Launch launch;
    launch.arguments = {"--port", port};
    if (!trace.empty()) launch.arguments.insert(launch.arguments.end(), {"--trace", trace});
    return Running(launch).wait(std::chrono::seconds(20));
}

void expect_one_line(const Finished& finished, const std::string& text) {
    EXPECT_EQ(finished.err, "linepattern: " + text + "\n");
}

TEST(SerialDevice, APortThatFailsDuringTheRunEndsItWithTheTraceComplete) {
    PseudoTerminal terminal;
    TemporaryFolder folder;
    const Finished finished = run_on(terminal.path(), folder.path("t.vcd"));
    EXPECT_EQ(finished.exit_status, EX_IOERR);
    // The break is taken; the first modem-line write fails.
    expect_one_line(finished,
                    terminal.path() + ": the port failed during the run: Inappropriate ioctl for device");
    const auto vcd = parse_vcd(read_file(folder.path("t.vcd")));
    ASSERT_TRUE(vcd.errors.empty()) << vcd.errors.front();
    EXPECT_EQ(vcd.order, (std::vector<std::string>{"TXD", "DTR", "RTS"})) << "no device outputs";
    EXPECT_EQ(vcd.wires.at("TXD").changes.back().second, '0');
    EXPECT_EQ(vcd.wires.at("DTR").changes.size(), 1u) << "the failed write is not traced";
}

TEST(SerialDevice, APortInUseIsRefused) {
    PseudoTerminal terminal;
    const int holder = open(terminal.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    const Finished finished = run_on(terminal.path());
    EXPECT_EQ(finished.exit_status, EX_TEMPFAIL);
    expect_one_line(finished, terminal.path() + ": in use by another program");
    close(holder);
}

TEST(SerialDevice, WhatIsNotASerialDeviceIsRefused) {
    TemporaryFolder folder;
    const std::string file = folder.path("file");
    std::fclose(std::fopen(file.c_str(), "w"));
    for (const std::string& path : {std::string("/dev/null"), file}) {
        const Finished finished = run_on(path);
        EXPECT_EQ(finished.exit_status, EX_UNAVAILABLE) << path;
        expect_one_line(finished, path + ": not a serial device");
    }
    const Finished missing = run_on(folder.path("ttyUSB9"));
    EXPECT_EQ(missing.exit_status, EX_UNAVAILABLE);
    expect_one_line(missing, folder.path("ttyUSB9") + ": no such device (No such file or directory)");
}

}  // namespace
}  // namespace linepattern
