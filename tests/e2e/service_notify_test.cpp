// SPDX-License-Identifier: MIT
// The real program as systemd's Type=notify service sees it: a unix
// datagram socket that the test binds and names in NOTIFY_SOCKET, as
// systemd does, receives the run's notices from libsystemd's sd_notify.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "support/process.h"

namespace linepattern {
namespace {

using testing::Launch;
using testing::Running;
using testing::TemporaryFolder;

// The socket systemd would listen on, bound at `path`.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~NotifySocket() {
        if (fd_ >= 0) close(fd_);
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool bound() const { return bound_; }

    // The next notice, waiting at most `limit`; empty when none came.
    std::string next(std::chrono::milliseconds limit) const {
        pollfd wait{fd_, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(limit.count())) != 1) return {};
        char buffer[4096];
        const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }

    // The notices up to the one that says stopping, taken as they come
    // (a datagram socket holds only a few, and the sender waits), or up
    // to a silence of `limit`.
    std::vector<std::string> up_to_stopping(std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
        std::vector<std::string> notices;
        for (std::string notice = next(limit); !notice.empty(); notice = next(limit)) {
            notices.push_back(notice);
            if (notice.rfind("STOPPING=1", 0) == 0) break;
        }
        return notices;
    }

private:
    int fd_;
    bool bound_ = false;
};

bool has(const std::string& notice, const std::string& assignment) {
    return ("\n" + notice + "\n").find("\n" + assignment + "\n") != std::string::npos;
}

std::size_t count_with(const std::vector<std::string>& notices, const std::string& prefix) {
    std::size_t count = 0;
    for (const std::string& notice : notices) count += ("\n" + notice).find("\n" + prefix) != std::string::npos;
    return count;
}

Launch service_run(const std::vector<std::string>& arguments, const std::string& socket) {
    Launch launch;
    launch.arguments = arguments;
    launch.environment = {"NOTIFY_SOCKET=" + socket};
    return launch;
}

// Three cycles on the simulated port: ready first, alive at each of the
// twelve pauses, the words at most once a second, stopping last.
TEST(ServiceNotify, ARunTellsTheManagerReadyAliveWordsAndStopping) {
    TemporaryFolder folder;
    const NotifySocket socket(folder.path("notify"));
    ASSERT_TRUE(socket.bound());
    const auto started = std::chrono::steady_clock::now();
    Running program(service_run({"--port", "sim", "--no-input", "--cycles", "3"}, folder.path("notify")));
    const std::vector<std::string> notices = socket.up_to_stopping();
    const testing::Finished finished = program.wait();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_EQ(finished.exit_status, 0) << finished.err;
    ASSERT_EQ(notices.size(), 13u) << "twelve pauses and the end";
    EXPECT_TRUE(has(notices.front(), "READY=1")) << notices.front();
    EXPECT_EQ(notices.front().find("STATUS=0 cycles sent, 0:00:00, break on, device "), 8u) << notices.front();
    EXPECT_EQ(count_with(notices, "READY=1"), 1u);
    EXPECT_EQ(count_with(notices, "WATCHDOG=1"), 12u);
    EXPECT_LE(count_with(notices, "STATUS="), 2u + static_cast<std::size_t>(seconds.count()))
        << "the first, one a second at most, and the end's";
    EXPECT_EQ(notices.back().rfind("STOPPING=1\nSTATUS=ended after 3 cycles, --cycles 3 reached, 0:00:0", 0), 0u)
        << notices.back();
}

// Stopped as systemd stops it: the notices end with stopping, naming
// the signal.
TEST(ServiceNotify, ASignalledEndSaysStoppingAndWhy) {
    TemporaryFolder folder;
    const NotifySocket socket(folder.path("notify"));
    ASSERT_TRUE(socket.bound());
    Running program(service_run({"--port", "sim", "--no-input"}, folder.path("notify")));
    const std::string first = socket.next(std::chrono::seconds(30));
    EXPECT_TRUE(has(first, "READY=1")) << first;
    program.send(SIGTERM);
    const std::vector<std::string> notices = socket.up_to_stopping();
    const testing::Finished finished = program.wait();
    EXPECT_EQ(finished.signal, SIGTERM) << "the death by the signal, which systemd counts as a clean stop";
    ASSERT_FALSE(notices.empty());
    EXPECT_TRUE(notices.back().rfind("STOPPING=1\nSTATUS=ended after ", 0) == 0 &&
                notices.back().find(", SIGTERM, ") != std::string::npos)
        << notices.back();
    EXPECT_EQ(count_with(notices, "READY=1"), 0u) << "ready once only";
}

// A manager's socket that is not there: the notices are lost, the run is
// what it would be without them.
TEST(ServiceNotify, ANoticeThatCannotBeSentChangesNothing) {
    TemporaryFolder folder;
    for (const char* socket : {"", "/nonexistent/notify", "@linepattern-nobody-listens"}) {
        Running program(service_run({"--port", "sim", "--no-input", "--cycles", "2", "--status"}, socket));
        const testing::Finished finished = program.wait();
        EXPECT_EQ(finished.exit_status, 0) << socket << ": " << finished.err;
        EXPECT_EQ(finished.err.rfind("linepattern: sim: 0 cycles sent, 0:00:00, break on, device ", 0), 0u)
            << socket << ": " << finished.err;
        EXPECT_NE(finished.err.find("\nlinepattern: sim: ended after 2 cycles, --cycles 2 reached, "),
                  std::string::npos)
            << socket << ": " << finished.err;
    }
}

}  // namespace
}  // namespace linepattern
