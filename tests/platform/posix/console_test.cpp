/*
 * Checks what the console reports about standard input when descriptor 0 is a file, a pipe, a
 * character device or a terminal that does not control the process. Each check swaps descriptor 0,
 * starts a fresh console on it, reads its answer and puts the old descriptor back.
 */
#include "platform/posix/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "support/process.h"

namespace linepattern {
namespace {

// Puts `fd` on standard input for the life of the object.
class StandardInputFrom {
public:
    explicit StandardInputFrom(int fd) : saved_(dup(0)) { dup2(fd, 0); }
    ~StandardInputFrom() {
        dup2(saved_, 0);
        close(saved_);
    }

private:
    int saved_;
};

// The swap comes before start_up, so the console starts with `fd` already in place. The answer is
// taken before the locals are destroyed and standard input is restored.
std::uint16_t info_with_standard_input(int fd) {
    StandardInputFrom input(fd);
    Console console;
    console.start_up();
    return console.standard_input_info();
}

TEST(Console, OnlyTheControllingTerminalIsTheConsole) {
    testing::TemporaryFolder folder;
    const int file = open(folder.path("f").c_str(), O_RDWR | O_CREAT, 0600);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int null_device = open("/dev/null", O_RDONLY);
    int controller = -1, other_terminal = -1;
    ASSERT_EQ(openpty(&controller, &other_terminal, nullptr, nullptr, nullptr), 0);

    EXPECT_EQ(info_with_standard_input(file), 0x00) << "a file";
    EXPECT_EQ(info_with_standard_input(ends[0]), 0x00) << "a pipe";
    EXPECT_EQ(info_with_standard_input(null_device), 0x80) << "a character device";
    EXPECT_EQ(info_with_standard_input(other_terminal), 0x80)
        << "a terminal that is not the process's controlling terminal";

    for (int fd : {file, ends[0], ends[1], null_device, controller, other_terminal}) close(fd);
}

}  // namespace
}  // namespace linepattern
