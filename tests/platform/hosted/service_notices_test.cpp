// SPDX-License-Identifier: MIT
// What the service manager is told, and when: ready once, after the
// first frame; alive at every pause; the status line's words at most
// once a second; stopping at the end, on every way out. A recording
// manager stands in for systemd.
#include "platform/hosted/service_notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/drive_cycle.h"
#include "driver/stop_key.h"
#include "platform/hosted/hosted_platform.h"
#include "platform/hosted/orderly_end.h"
#include "platform/hosted/thrown_exit.h"
#include "platform/hosted/virtual_time.h"
#include "support/recording_port.h"

namespace linepattern {
namespace {

using testing::RecordingPort;
using testing::VirtualTime;

constexpr std::uint64_t ms = 1'000'000;

struct Notice {
    std::string text;
    std::size_t writes_before = 0;  // the port's writes when it was sent
};

// Each notice as it was sent, and how many port writes came before it.
class RecordingManager final : public ServiceManager {
public:
    explicit RecordingManager(const RecordingPort* port = nullptr) : port_(port) {}
    void notify(const std::string& assignments) override {
        notices.push_back({assignments, port_ != nullptr ? port_->writes.size() : 0});
    }
    std::vector<Notice> notices;

private:
    const RecordingPort* port_;
};

class FixedFacts final : public RunFactsSource {
public:
    RunFacts facts;
    RunFacts run_facts() const override { return facts; }
};

bool has(const std::string& notice, const std::string& assignment) {
    return ("\n" + notice + "\n").find("\n" + assignment + "\n") != std::string::npos;
}

std::size_t count_with(const std::vector<Notice>& notices, const std::string& prefix) {
    std::size_t count = 0;
    for (const Notice& notice : notices) count += ("\n" + notice.text).find("\n" + prefix) != std::string::npos;
    return count;
}

// Pauses at the given times: which notices carry words, and which say
// ready; every one keeps the watchdog alive.
TEST(ServiceNotices, ReadyOnceWordsAtMostOnceASecondAliveAtEveryPause) {
    const struct {
        const char* what;
        std::vector<std::uint64_t> pauses_ms;
        std::vector<bool> words;
    } cases[] = {
        {"ten pauses a second", {0, 100, 200, 900, 999, 1000, 1100, 2050}, {1, 0, 0, 0, 0, 1, 0, 1}},
        {"a second from the last words, not from the start", {300, 1200, 1300, 2199, 2200}, {1, 0, 1, 0, 0}},
        {"pauses far apart", {0, 5000, 10000}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        RecordingManager manager;
        std::uint64_t now = 0;
        ServiceNotices notices(manager, [&now] { return now; });
        FixedFacts facts;
        notices.attach(&facts);
        for (const std::uint64_t at : c.pauses_ms) {
            now = at * ms;
            facts.facts.cycles = at / 500;
            notices.at_pause();
        }
        ASSERT_EQ(manager.notices.size(), c.pauses_ms.size()) << c.what << ": one notice a pause";
        for (std::size_t i = 0; i < manager.notices.size(); ++i) {
            const std::string& text = manager.notices[i].text;
            EXPECT_TRUE(has(text, "WATCHDOG=1")) << c.what << " " << i;
            EXPECT_EQ(has(text, "READY=1"), i == 0) << c.what << " " << i;
            EXPECT_EQ(text.find("STATUS=") != std::string::npos, c.words[i]) << c.what << " " << i << ": " << text;
            EXPECT_EQ(text.find("STOPPING=1"), std::string::npos) << c.what << " " << i;
        }
    }
}

// The words are the status line's, without the program's name and the
// port, which the service's name says already; the end's are its last.
TEST(ServiceNotices, TheWordsAreTheStatusLinesAndTheEndSaysStoppingOnce) {
    RecordingManager manager;
    std::uint64_t now = 0;
    ServiceNotices notices(manager, [&now] { return now; });
    FixedFacts facts;
    facts.facts.cycles = 12;
    facts.facts.txd = Level::low;
    notices.attach(&facts);
    now = 5'400 * ms;
    notices.at_pause();
    ASSERT_EQ(manager.notices.size(), 1u);
    EXPECT_EQ(manager.notices[0].text, "READY=1\nSTATUS=12 cycles sent, 0:00:05, break on\nWATCHDOG=1");
    now = 7'000 * ms;
    notices.at_end(EndCause{EndCause::Kind::signal, 0, "SIGTERM"});
    notices.at_end();
    notices.at_pause();
    ASSERT_EQ(manager.notices.size(), 2u) << "one end, and nothing after it";
    EXPECT_EQ(manager.notices[1].text, "STOPPING=1\nSTATUS=ended after 12 cycles, SIGTERM, 0:00:07, break on");
}

using testing::Exited;
using testing::throw_exit;

class NoInput final : public HostSystem {
public:
    StandardInput standard_input() const override { return StandardInput::no_input; }
    void act_on_events(OrderlyEnd&) override {}
    void switch_off_break_checking(OrderlyEnd&) override {}
    bool keystroke_waiting(OrderlyEnd&) override { return false; }
    Keystroke take_keystroke() override { return {}; }
    InputByte read_input_byte(PortBackend&, OrderlyEnd&) override { return InputByte{true, 0}; }
    void restore() override {}
};

// Under the driver, as start-up wires them: ready after the first frame's
// writes, never before; a keep-alive at each of the eight pauses of two
// cycles; stopping last, after the last frame, with the cycles counted.
TEST(ServiceNotices, UnderTheDriverReadyFollowsTheFirstFrameAndStoppingTheLast) {
    RecordingPort port;
    RecordingManager manager(&port);
    OrderlyEnd end(throw_exit);
    end.attach_port(&port);
    ServiceNotices notices(manager, [] { return std::uint64_t{0}; });
    end.attach_notices(&notices);
    NoInput system;
    VirtualTime time;
    HostedPlatform platform(port, system, end, TimeOfDayService(time), RunLimits{true, 2}, nullptr, &notices);
    int status = -1;
    try {
        stop_key_start_up(platform);
        drive_cycle(platform);
    } catch (const Exited& exited) {
        status = exited.status;
    }
    EXPECT_EQ(status, 0);
    ASSERT_EQ(manager.notices.size(), 9u) << "eight pauses and the end";
    std::size_t first_frame_end = 0;
    std::size_t mcr_writes = 0;
    for (std::size_t i = 0; i < port.writes.size() && mcr_writes < 48; ++i) {
        mcr_writes += port.writes[i].port == mcr_port;
        first_frame_end = i + 1;
    }
    EXPECT_EQ(mcr_writes, 48u) << "a frame is 48 modem-control writes";
    EXPECT_TRUE(has(manager.notices[0].text, "READY=1"));
    EXPECT_EQ(manager.notices[0].writes_before, first_frame_end) << "ready right after the first frame, not before";
    EXPECT_EQ(count_with(manager.notices, "READY=1"), 1u);
    EXPECT_EQ(count_with(manager.notices, "WATCHDOG=1"), 8u);
    const Notice& last = manager.notices.back();
    EXPECT_EQ(last.text.rfind("STOPPING=1\nSTATUS=ended after 2 cycles, --cycles 2 reached, ", 0), 0u) << last.text;
    EXPECT_EQ(count_with(manager.notices, "STOPPING=1"), 1u);
}

}  // namespace
}  // namespace linepattern
