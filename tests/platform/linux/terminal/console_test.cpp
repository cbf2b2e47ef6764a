// SPDX-License-Identifier: MIT
#include "platform/linux/terminal/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "platform/hosted/host_system.h"
#include "platform/hosted/hosted_platform.h"
#include "platform/hosted/orderly_end.h"
#include "ports/sim/sim_port.h"
#include "support/process.h"

namespace linepattern {
namespace {

// Puts `fd` on standard input for the life of the object.
class StandardInputFrom {
public:
    // The old standard input is duplicated before dup2 replaces descriptor 0, so the destructor
    // has a copy to put back. The caller still owns `fd` and closes it.
    explicit StandardInputFrom(int fd) : saved_(dup(0)) { dup2(fd, 0); }
    ~StandardInputFrom() {
        dup2(saved_, 0);
        close(saved_);
    }

private:
    int saved_;
};

struct Seen {
    Console::Input input;
    std::uint16_t device_info;  // what the driver is told of handle 0
};

// `input` is declared first, so descriptor 0 is already `fd` when the host system opens. It is
// also destroyed last, so standard input comes back only after the platform and the system are
// gone.
Seen seen_with_standard_input(int fd) {
    StandardInputFrom input(fd);
    const std::unique_ptr<HostSystem> system = open_host_system();
    SimPort port;
    OrderlyEnd end;
    HostedPlatform platform(port, *system, end);
    return Seen{system->standard_input(), platform.device_info(0)};
}

TEST(Console, OnlyTheControllingTerminalIsTheConsole) {
    testing::TemporaryFolder folder;
    const int file = open(folder.path("f").c_str(), O_RDWR | O_CREAT, 0600);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int null_device = open("/dev/null", O_RDONLY);
    // openpty gives a real terminal without making it this process's controlling one, which is the
    // case that tells the two apart.
    int controller = -1, other_terminal = -1;
    ASSERT_EQ(openpty(&controller, &other_terminal, nullptr, nullptr, nullptr), 0);

    using Input = Console::Input;
    const struct {
        int fd;
        Input input;
        std::uint16_t device_info;
        const char* what;
    } cases[] = {
        {file, Input::not_a_device, 0x00, "a file"},
        {ends[0], Input::not_a_device, 0x00, "a pipe"},
        {null_device, Input::other_device, 0x80, "a character device"},
        {other_terminal, Input::other_device, 0x80, "a terminal that is not the controlling one"},
    };
    // Standard input is restored before each call returns, so no case sees the descriptor of the
    // one before. Bit 7 is expected set (0x80) for both devices and clear for the file and the
    // pipe.
    for (const auto& c : cases) {
        const Seen seen = seen_with_standard_input(c.fd);
        EXPECT_EQ(seen.input, c.input) << c.what;
        EXPECT_EQ(seen.device_info, c.device_info) << c.what;
    }

    for (int fd : {file, ends[0], ends[1], null_device, controller, other_terminal}) close(fd);
}

}  // namespace
}  // namespace linepattern
