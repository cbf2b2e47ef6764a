// SPDX-License-Identifier: MIT
// The program as a service under Debian's systemd: a QEMU guest booted
// with systemd as its init, its console on its first UART as on a server,
// and the example unit driving its second. See run-systemd-guest and
// systemd-check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guest/guest_console.h"
#include "guest/serial_log.h"
#include "support/expected_frames.h"
#include "support/frame_decoder.h"

#ifndef LINEPATTERN_STATIC_BINARY
#error "LINEPATTERN_STATIC_BINARY names the program for the guest"
#endif

namespace linepattern {
namespace {

using testing::lcr;
using testing::mcr;
using testing::RegisterWrite;

class SystemdGuest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string folder = LINEPATTERN_SYSTEMD_GUEST_FOLDER;
        guest_.boot(LINEPATTERN_SYSTEMD_GUEST_SCRIPT, folder,
                    {LINEPATTERN_STATIC_BINARY, LINEPATTERN_SERVICE_UNIT, folder});
        if (guest_.skipped()) return;
        writes_ = testing::parse_serial_log(guest_.file("serial.log"));
        text_ = testing::marker_text(writes_);
    }

    void SetUp() override { LINEPATTERN_REQUIRE_GUEST(guest_); }

    static std::string field(const std::string& kind, const std::string& name) { return guest_.field(kind, name); }

    static std::vector<RegisterWrite> writes_between(const std::string& name) {
        bool found = false;
        const auto writes = testing::line_writes_between(writes_, text_, name, found);
        EXPECT_TRUE(found) << name << ": its markers";
        return writes;
    }

    static testing::BootedGuest guest_;
    static std::vector<RegisterWrite> writes_;
    static std::string text_;
};

testing::BootedGuest SystemdGuest::guest_;
std::vector<RegisterWrite> SystemdGuest::writes_;
std::string SystemdGuest::text_;

TEST_F(SystemdGuest, TheUnitPassesSystemdsVerification) {
    EXPECT_EQ(field("status", "verify"), "0");
    EXPECT_EQ(guest_.guest_file("verify.txt"), "");
}

// Started: running as a user of its own, holding the port's lock; stopped:
// inactive, not failed, the lock given up, its status lines in the journal.
TEST_F(SystemdGuest, StartsAsAUserOfItsOwnAndStopsCleanly) {
    EXPECT_EQ(field("status", "start"), "0");
    EXPECT_EQ(field("state", "running"), "active");
    const std::string uid = field("uid", "running");
    ASSERT_FALSE(uid.empty());
    EXPECT_NE(uid, "0") << "a dynamic user, not root";
    EXPECT_EQ(field("lock", "running"), field("pid", "running")) << "the UUCP lock holds the service's process";
    EXPECT_EQ(field("status", "stop"), "0");
    EXPECT_EQ(field("stopped", "ActiveState"), "inactive");
    EXPECT_EQ(field("stopped", "Result"), "success") << "a death by SIGTERM is a clean stop";
    EXPECT_EQ(field("lock", "stopped"), "1") << "the lock given up";
    const std::string journal = guest_.guest_file("journal.txt");
    EXPECT_NE(journal.find("linepattern: /dev/ttyS1: 0 cycles sent, 0:00:00, break on\n"), std::string::npos)
        << journal;
    EXPECT_NE(journal.find("linepattern: /dev/ttyS1: ended after "), std::string::npos) << journal;
}

// What the port got from start to stop: the cycle's frames, whole, the
// stop at the end of one.
TEST_F(SystemdGuest, TheStoppedServiceSentOnlyWholeFrames) {
    const auto writes = writes_between("service");
    std::size_t at = 0;
    while (at < writes.size() && !(writes[at].offset == lcr && writes[at].value == 0x40)) ++at;
    ASSERT_LT(at, writes.size()) << "no break";
    testing::FrameDecoder decoder;
    std::vector<std::uint16_t> frames;
    for (++at; at < writes.size() && writes[at].offset == mcr; ++at) {
        if (const auto frame = decoder.mcr(at, static_cast<unsigned>(writes[at].value))) frames.push_back(frame->value);
    }
    ASSERT_GE(frames.size(), 8u) << "four seconds of the cycle";
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], testing::frames_in_order[i % 4]) << i;
    const auto partial = decoder.finish();
    EXPECT_FALSE(partial.has_value()) << partial->bits << " bits of a frame when the service stopped";
}

// A port that is no usable serial port (a placeholder without a UART): a
// configuration fault, not tried again.
TEST_F(SystemdGuest, APortThatCannotBeUsedFailsWithoutRestarts) {
    EXPECT_EQ(field("placeholder", "ActiveState"), "failed");
    EXPECT_EQ(field("placeholder", "Result"), "exit-code");
    EXPECT_EQ(field("placeholder", "ExecMainStatus"), "69");
    EXPECT_EQ(field("placeholder", "NRestarts"), "0");
}

// A port in use by another program (its UUCP lock) is a passing failure:
// tried again.
TEST_F(SystemdGuest, APortInUseIsTriedAgain) {
    EXPECT_EQ(field("busy", "ExecMainStatus"), "75");
    const std::string restarts = field("busy", "NRestarts");
    ASSERT_FALSE(restarts.empty());
    EXPECT_GE(std::stoi(restarts), 1) << "five seconds after the first try";
}

// A login on the port stops for the service, which then runs there.
TEST_F(SystemdGuest, ALoginOnThePortGivesWay) {
    EXPECT_EQ(field("getty", "before"), "active");
    EXPECT_EQ(field("getty", "after"), "inactive");
    EXPECT_EQ(field("state", "beside-getty"), "active");
}

// The console on the first UART (console=ttyS0), named as the default
// port, by its device or as /dev/console: refused, and the UART gets no
// line-control or modem-control write at all, no break among them.
TEST_F(SystemdGuest, TheConsoleOnTheFirstUartIsRefusedByAnyName) {
    const struct {
        const char* run;
        const char* port;
    } cases[] = {{"console-default", "/dev/ttyS0"}, {"console-ttyS0", "/dev/ttyS0"}, {"console-device", "/dev/console"}};
    for (const auto& c : cases) {
        EXPECT_EQ(field("status", c.run), "69") << c.run;
        EXPECT_EQ(field("stderr", c.run), std::string("linepattern: ") + c.port +
                                              ": is the system console; name another port (linepattern --list-ports "
                                              "shows them)")
            << c.run;
    }
    const auto writes = writes_between("console");
    EXPECT_TRUE(writes.empty()) << writes.size() << " writes, the first to offset " << writes.front().offset;
}

// A stale lock of root's on the port, which the dynamic user may not
// remove: the unit's first step removes it with full rights, and the
// service runs, holding a lock that names it.
TEST_F(SystemdGuest, AStaleLockOfRootsDoesNotKeepTheServiceFromItsPort) {
    EXPECT_EQ(field("state", "stale-lock"), "active");
    const std::string pid = field("pid", "stale-lock");
    ASSERT_FALSE(pid.empty());
    EXPECT_NE(pid, "0");
    EXPECT_EQ(field("lock", "stale-lock"), pid);
}

// The console where /proc hides it (ProcSubset=pid): found in sysfs and
// refused; with /sys inaccessible too, the console cannot be known and
// the port is refused all the same. The UART gets no write at all.
TEST_F(SystemdGuest, TheConsoleIsRefusedWhereProcAndSysHideIt) {
    const struct {
        const char* run;
        const char* refusal;
    } cases[] = {
        {"console-procsubset", "is the system console; name another port (linepattern --list-ports shows them)"},
        {"console-nosys",
         "cannot tell whether it is the system console (neither /proc/consoles nor /sys/class/tty/console/active can "
         "be read); let the program read one of them (for a systemd service: ProcSubset=all, /sys not inaccessible)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(field("status", c.run), "69") << c.run;
        EXPECT_EQ(field("stderr", c.run), std::string("linepattern: /dev/ttyS0: ") + c.refusal) << c.run;
    }
    const auto writes = writes_between("console-hidden");
    EXPECT_TRUE(writes.empty()) << writes.size() << " writes, the first to offset " << writes.front().offset;
}

}  // namespace
}  // namespace linepattern
