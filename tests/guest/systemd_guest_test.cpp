// SPDX-License-Identifier: MIT
// The program as a service under Debian's systemd, installed as an
// administrator installs it: a QEMU guest booted with systemd as its
// init, its console on its first UART as on a server, the unit driving
// its second UART and an FTDI adapter that the host plugs in and pulls
// out. Booted twice: once with no instance enabled, once with one
// enabled and its adapter absent. See run-systemd-guest and
// systemd-check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "guest/guest_console.h"
#include "guest/serial_log.h"
#include "guest/usb_log.h"
#include "support/expected_frames.h"
#include "support/frame_decoder.h"

#ifndef LINEPATTERN_BUILD_FOLDER
#error "LINEPATTERN_BUILD_FOLDER is the build whose install the guest holds"
#endif

namespace linepattern {
namespace {

using testing::lcr;
using testing::mcr;
using testing::RegisterWrite;

class SystemdGuest : public ::testing::Test {
protected:
    // The build's own install, or the Debian package that
    // LINEPATTERN_GUEST_PACKAGE names (scripts/test-package's).
    static void SetUpTestSuite() {
        const std::string folder = LINEPATTERN_SYSTEMD_GUEST_FOLDER;
        const char* package = std::getenv("LINEPATTERN_GUEST_PACKAGE");
        const std::string files = package != nullptr && *package != '\0' ? package : LINEPATTERN_BUILD_FOLDER;
        guest_.boot(LINEPATTERN_SYSTEMD_GUEST_SCRIPT, folder, {files, folder}, "main-console.log");
        if (guest_.skipped()) return;
        const std::string trace = guest_.file("main-trace.log");
        writes_ = testing::parse_serial_log(trace);
        text_ = testing::marker_text(writes_);
        transfers_ = testing::parse_usb_log(trace, 0);
        absent_ = testing::read_file(folder + "/absent-console.log");
        std::erase(absent_, '\r');
        installed_from_package_ = package != nullptr && *package != '\0';
    }

    void SetUp() override { LINEPATTERN_REQUIRE_GUEST(guest_); }

    static std::string field(const std::string& kind, const std::string& name) { return guest_.field(kind, name); }
    static int number(const std::string& kind, const std::string& name) {
        const std::string text = field(kind, name);
        EXPECT_FALSE(text.empty()) << kind << " " << name;
        return text.empty() ? -1 : std::stoi(text);
    }

    static std::vector<RegisterWrite> writes_between(const std::string& name) {
        bool found = false;
        const auto writes = testing::line_writes_between(writes_, text_, name, found);
        EXPECT_TRUE(found) << name << ": its markers";
        return writes;
    }

    static testing::BootedGuest guest_;
    static std::vector<RegisterWrite> writes_;
    static std::string text_;
    static std::vector<testing::Transfer> transfers_;
    static std::string absent_;
    static bool installed_from_package_;
};

testing::BootedGuest SystemdGuest::guest_;
std::vector<RegisterWrite> SystemdGuest::writes_;
std::string SystemdGuest::text_;
std::vector<testing::Transfer> SystemdGuest::transfers_;
std::string SystemdGuest::absent_;
bool SystemdGuest::installed_from_package_ = false;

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

// The console where /proc hides it (ProcSubset=pid, the installed unit's
// too): found in sysfs and refused; with /sys inaccessible too, the
// console cannot be known and the port is refused all the same. The UART
// gets no write at all.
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
    // The installed unit, whose ProcSubset=pid hides /proc/consoles, on
    // the console's port: refused, and failed, not tried again.
    EXPECT_EQ(field("status", "console-unit"), "69");
    EXPECT_EQ(field("state", "console-unit"), "failed");
    EXPECT_EQ(field("stderr", "console-unit"),
              "linepattern: /dev/ttyS0: is the system console; name another port (linepattern --list-ports shows them)");
    const auto writes = writes_between("console-hidden");
    EXPECT_TRUE(writes.empty()) << writes.size() << " writes, the first to offset " << writes.front().offset;
}

// The frames of a run on the adapter, from its break on, and whether a
// frame was left unfinished at its end.
struct UsbFrames {
    std::vector<std::uint16_t> frames;
    bool in_break = false;
    int partial_bits = 0;
};
UsbFrames usb_frames(const std::vector<testing::Transfer>& run) {
    UsbFrames got;
    testing::FrameDecoder decoder;
    std::uint64_t step = 0;
    for (const testing::Transfer& transfer : run) {
        if (transfer.request == testing::set_data && (transfer.value & testing::data_break)) got.in_break = true;
        if (!got.in_break || transfer.request != testing::set_modem_control) continue;
        if (const auto frame = decoder.mcr(++step, static_cast<unsigned>(transfer.value & 3))) {
            got.frames.push_back(frame->value);
        }
    }
    if (const auto partial = decoder.finish()) got.partial_bits = partial->bits;
    return got;
}

void expect_whole_frames_in_order(const UsbFrames& got, std::size_t at_least, const char* run) {
    EXPECT_TRUE(got.in_break) << run << ": TxD in break before the first bit";
    ASSERT_GE(got.frames.size(), at_least) << run;
    for (std::size_t i = 0; i < got.frames.size(); ++i) {
        EXPECT_EQ(got.frames[i], testing::frames_in_order[i % 4]) << run << " " << i;
    }
    EXPECT_EQ(got.partial_bits, 0) << run << ": bits of a frame when the service stopped";
}

// Where systemd looks for installed units, and nothing enabled or running
// until the administrator names a port.
TEST_F(SystemdGuest, TheUnitIsInstalledWhereSystemdLooksAndNothingIsEnabled) {
    // The package's /lib/systemd/system, or cmake --install --prefix
    // /usr's /usr/lib/systemd/system, which systemd finds as /lib's on a
    // merged /usr.
    if (installed_from_package_) {
        EXPECT_EQ(field("status", "install"), "0");
    }
    EXPECT_EQ(field("unit", "folder"), "/lib/systemd/system");
    EXPECT_EQ(field("unit", "enabled"), "disabled");
    EXPECT_EQ(field("unit", "running"), "0");
}

TEST_F(SystemdGuest, SystemdRatesTheUnitsExposureAtMostOnePointFive) {
    const std::string exposure = field("security", "exposure");
    ASSERT_FALSE(exposure.empty()) << guest_.guest_file("security.txt");
    std::printf("systemd-analyze security: exposure %s\n", exposure.c_str());
    EXPECT_LE(std::stod(exposure), 1.5) << guest_.guest_file("security.txt");
}

// Started for a port that is not there: the program's own message in the
// journal, failed at once, not tried again, listed as failed.
TEST_F(SystemdGuest, AMissingPortFailsAtOnceWithTheProgramsMessage) {
    const int took = number("missing", "start");
    EXPECT_GE(took, 0) << "settled";
    EXPECT_LE(took, 10'000) << "not the device's 90 s";
    EXPECT_EQ(field("missing", "ActiveState"), "failed");
    EXPECT_EQ(field("missing", "Result"), "exit-code");
    EXPECT_EQ(field("missing", "ExecMainStatus"), "69");
    EXPECT_EQ(field("missing", "NRestarts"), "0");
    EXPECT_EQ(field("missing", "failed"), "1") << "in systemctl --failed";
    const std::string journal = guest_.guest_file("missing.txt");
    EXPECT_NE(journal.find("linepattern: /dev/ttyUSB0: no such device"), std::string::npos) << journal;
}

// Failures that cannot mend themselves end failed, untried again, in
// systemctl --failed: a wrong command line, a port the user may not open.
TEST_F(SystemdGuest, FailuresThatCannotMendEndFailed) {
    for (const char* status : {"64", "77"}) {
        const std::string name = std::string("failed-") + status;
        EXPECT_EQ(field(name, "ActiveState"), "failed") << status;
        EXPECT_EQ(field(name, "ExecMainStatus"), status);
        EXPECT_EQ(field(name, "NRestarts"), "0") << status;
        EXPECT_EQ(field(name, "listed"), "1") << status << ": in systemctl --failed";
    }
}

// The administrator's one command: enabled, started, ready once the first
// frame is out, its words in systemctl status; stopped at the end of a
// frame, the lock given up.
TEST_F(SystemdGuest, OneCommandEnablesAndStartsItAndItReportsItsRun) {
    EXPECT_EQ(field("usb", "enable"), "0");
    EXPECT_EQ(field("usb", "state"), "active") << "ready when enable --now returns";
    EXPECT_EQ(field("usb", "enabled"), "enabled");
    const std::regex words("[0-9]+ cycles? sent, 0:00:0[0-9], break on");
    const std::string first = field("usb", "status-1"), later = field("usb", "status-2");
    EXPECT_TRUE(std::regex_match(first, words)) << first;
    EXPECT_TRUE(std::regex_match(later, words)) << later;
    EXPECT_NE(first, later) << "the words follow the run";
    EXPECT_EQ(field("usb", "lock"), field("usb", "pid"));
    EXPECT_EQ(field("usb-stopped", "ActiveState"), "inactive");
    EXPECT_EQ(field("usb-stopped", "Result"), "success");
    EXPECT_EQ(field("usb-stopped", "lock"), "1") << "the lock given up";
    const auto runs = testing::marked_runs(transfers_);
    ASSERT_GE(runs.size(), 1u);
    expect_whole_frames_in_order(usb_frames(runs[0]), 8, "enable --now to stop");
}

// An adapter by its stable name, escaped as the unit's comment and the
// manual say: the instance is its path under /dev, bound to its device.
TEST_F(SystemdGuest, AStableNameIsAnInstanceToo) {
    const std::string name = field("stable", "name");
    ASSERT_EQ(name.rfind("/dev/serial/by-id/usb-QEMU", 0), 0u) << name;
    EXPECT_EQ(field("stable", "instance").rfind("serial-by\\x2did-usb\\x2dQEMU", 0), 0u)
        << field("stable", "instance");
    EXPECT_EQ(field("stable", "state"), "active");
    EXPECT_EQ(field("stable", "port"), "linepattern --no-input --status --port " + name + " ");
    EXPECT_EQ(field("stable", "device").find("dev-serial-by\\x2did-usb\\x2dQEMU"), 1u) << field("stable", "device");
}

// Stopped by SIGSTOP, the run misses its keep-alive: restarted within the
// watchdog's 10 s and 10 s more.
TEST_F(SystemdGuest, AHungRunIsRestartedByTheWatchdog) {
    const int took = number("watchdog", "restarted");
    EXPECT_GE(took, 0);
    EXPECT_LE(took, 20'000);
    EXPECT_EQ(field("watchdog", "restarts"), "1");
    EXPECT_GE(number("watchdog", "timeouts"), 1) << "systemd says why";
}

// Pulled out, the unit stops, inactive; plugged back, it starts by itself
// and sends whole frames again.
TEST_F(SystemdGuest, UnpluggedItStopsAndPluggedBackItStartsByItself) {
    const int stopped = number("unplug", "inactive");
    EXPECT_GE(stopped, 0);
    EXPECT_LE(stopped, 5'000);
    EXPECT_EQ(field("unplug", "ActiveState"), "inactive");
    EXPECT_EQ(field("unplug", "Result"), "success");
    const int started = number("replug", "active");
    EXPECT_GE(started, 0);
    EXPECT_LE(started, 15'000);
    EXPECT_NE(field("replug", "StatusText").find(" cycles sent, "), std::string::npos);
    // The replugged adapter's transfers: after its enumeration (address
    // 0), up to the marker after the stop.
    std::size_t from = transfers_.size();
    for (std::size_t i = 0; i < transfers_.size(); ++i) {
        if (transfers_[i].address == 0) from = i + 1;
    }
    std::vector<testing::Transfer> run;
    for (std::size_t i = from; i < transfers_.size(); ++i) {
        if (transfers_[i].request == testing::set_baud_rate && transfers_[i].value == testing::baud_600) break;
        run.push_back(transfers_[i]);
    }
    expect_whole_frames_in_order(usb_frames(run), 4, "after the replug");
}

// A port in use is tried again after the unit's wait (here 20 s): the
// journal's lines a try, at the unit's own wait of 1200 s, make a few
// lines an hour.
TEST_F(SystemdGuest, APortInUseIsTriedAgainAfterAWait) {
    EXPECT_EQ(field("busy", "ExecMainStatus"), "75");
    EXPECT_EQ(field("busy", "waiting"), "deactivating") << "waiting after the first try";
    const std::string journal = guest_.guest_file("busy.txt");
    std::size_t tries = 0;
    // A try ends with the program's status; its words are said twice a
    // try, by the stale lock's step (the lock stays) and by the program.
    const std::string try_end = "status=75/TEMPFAIL";
    for (std::size_t at = journal.find(try_end); at != std::string::npos; at = journal.find(try_end, at + 1)) {
        ++tries;
    }
    ASSERT_GE(tries, 2u) << journal;
    const double seconds_a_try = number("busy", "ms") / 1000.0 / static_cast<double>(tries - 1);
    EXPECT_GE(seconds_a_try, 20.0) << "the wait between tries";
    const double lines_a_try = number("busy", "lines") / static_cast<double>(tries);
    const double lines_an_hour = lines_a_try * 3600.0 / (1200.0 + seconds_a_try - 20.0);
    std::printf("port in use: %.1f journal lines a try, a try every %.1f s here; %.1f lines an hour as installed\n",
                lines_a_try, seconds_a_try, lines_an_hour);
    EXPECT_LE(lines_an_hour, 30.0);
}

// Booted with the instance enabled and its adapter absent: the boot is not
// held up, the instance waits, inactive; the plug starts it.
TEST_F(SystemdGuest, ABootWithTheAdapterAbsentIsNotHeldUpAndThePlugStartsIt) {
    const std::string with = testing::console_field(absent_, "boot", "multi-user");
    const std::string without = field("boot", "multi-user");
    ASSERT_FALSE(with.empty()) << absent_;
    ASSERT_FALSE(without.empty());
    std::printf("multi-user.target reached: %s ms with the absent adapter's instance enabled, %s ms without\n",
                with.c_str(), without.c_str());
    EXPECT_LE(std::stoi(with), std::stoi(without) + 10'000) << "not the device's 90 s";
    EXPECT_EQ(testing::console_field(absent_, "absent", "enabled"), "enabled");
    EXPECT_EQ(testing::console_field(absent_, "absent", "ActiveState"), "inactive");
    EXPECT_EQ(testing::console_field(absent_, "absent", "NRestarts"), "0");
    const std::string started = testing::console_field(absent_, "absent", "started");
    ASSERT_FALSE(started.empty());
    EXPECT_GE(std::stoi(started), 0);
    EXPECT_LE(std::stoi(started), 15'000);
    EXPECT_NE(testing::console_field(absent_, "absent", "StatusText").find(" cycles sent, "), std::string::npos);
}

// Removed, the package stops its instances and disables them.
TEST_F(SystemdGuest, RemovingThePackageStopsAndDisablesItsInstances) {
    if (!installed_from_package_) GTEST_SKIP() << "the build's files, not the package (LINEPATTERN_GUEST_PACKAGE)";
    EXPECT_EQ(field("remove", "before"), "active enabled");
    EXPECT_EQ(field("status", "remove"), "0");
    EXPECT_EQ(field("remove", "after"), "inactive 0") << guest_.guest_file("remove.txt");
}

}  // namespace
}  // namespace linepattern
