// SPDX-License-Identifier: MIT
// The console's devices from the files the system shows: /proc/consoles,
// or where that is hidden /sys/class/tty/console/active; and whether the
// system told them at all.
#include "ports/tty/system_console.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"

namespace linepattern {
namespace {

// Each case lays out its own proc and sys folders, and expects both the device list and whether
// the system told it. 5:1 is expected in every case, even where nothing could be read.
TEST(SystemConsole, ComesFromProcOrWhereThatIsHiddenFromSysOrIsUnknown) {
    // Turns a name in the active file into a device number: ttyS1 leads to class/tty/ttyS1/dev and
    // so to 4:65. netcon0 has no such file and adds no device.
    const std::map<std::string, std::string> sys_ttys = {
        {"class/tty/ttyS0/dev", "4:64\n"}, {"class/tty/ttyS1/dev", "4:65\n"}, {"class/tty/tty0/dev", "4:0\n"}};
    const struct {
        const char* what;
        // A missing file and an empty one are separate cases, though both count as telling
        // nothing.
        std::map<std::string, std::string> proc, sys;  // file -> text; none: hidden
        // Not the same as having found a device: netcon0 in consoles is an answer, so this is true
        // while the list holds just 5:1.
        bool known;
        // Compared in order: 5:1 first, then the consoles as the file lists them, so "tty0 ttyS0"
        // gives 4:0 before 4:64.
        std::vector<dev_t> devices;
    } cases[] = {
        {"both", {{"consoles", "ttyS0 -W- (EC p a) 4:64\n"}}, {{"class/tty/console/active", "ttyS1\n"}}, true,
         {makedev(5, 1), makedev(4, 64)}},
        {"/proc hidden (ProcSubset=pid)", {}, {{"class/tty/console/active", "tty0 ttyS0\n"}}, true,
         {makedev(5, 1), makedev(4, 0), makedev(4, 64)}},
        {"/proc hidden, a name sysfs lacks", {}, {{"class/tty/console/active", "netcon0 ttyS1\n"}}, true,
         {makedev(5, 1), makedev(4, 65)}},
        {"/proc hidden, a name that leaves the folder", {}, {{"class/tty/console/active", "../../ttyS0\n"}}, false,
         {makedev(5, 1)}},
        {"/proc and /sys hidden", {}, {}, false, {makedev(5, 1)}},
        {"/proc hidden, no console active", {}, {{"class/tty/console/active", ""}}, false, {makedev(5, 1)}},
        {"/proc empty, /sys hidden", {{"consoles", ""}}, {}, false, {makedev(5, 1)}},
        {"a console with no device", {{"consoles", "netcon0 -W- (E )\n"}}, {}, true, {makedev(5, 1)}},
    };
    for (const auto& c : cases) {
        testing::TemporaryFolder folder;
        // Both folders exist even in the hidden cases; what is missing there is the files inside.
        std::filesystem::create_directories(folder.path("proc"));
        std::filesystem::create_directories(folder.path("sys"));
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before it is read below.
        for (const auto& [file, text] : c.proc) std::ofstream(folder.path("proc/" + file)) << text;
        // A case with sys hidden gets no device numbers either.
        if (!c.sys.empty()) {
            for (const auto& [file, text] : sys_ttys) {
                std::filesystem::create_directories(std::filesystem::path(folder.path("sys/" + file)).parent_path());
                std::ofstream(folder.path("sys/" + file)) << text;
            }
        }
        for (const auto& [file, text] : c.sys) {
            std::filesystem::create_directories(std::filesystem::path(folder.path("sys/" + file)).parent_path());
            std::ofstream(folder.path("sys/" + file)) << text;
        }
        const ConsoleDevices consoles = system_console_devices(folder.path("proc"), folder.path("sys"));
        EXPECT_EQ(consoles.known, c.known) << c.what;
        EXPECT_EQ(consoles.devices, c.devices) << c.what;
    }
}

}  // namespace
}  // namespace linepattern
