// SPDX-License-Identifier: MIT
// The kernel's name of a device, which names its lock: from sysfs, or
// where sysfs is hidden from the device's node in /dev, so that every
// program comes to the same lock.
#include "ports/tty/kernel_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace linepattern {
namespace {

TEST(KernelName, FromSysfsOrWhereItIsHiddenFromTheNodeInDev) {
    if (geteuid() != 0) GTEST_SKIP() << "device nodes need root";
    const dev_t usb = makedev(188, 0), pty = makedev(136, 3);
    const struct {
        const char* what;
        bool sysfs;
        std::vector<std::string> nodes;  // of `usb`, directly in dev
        dev_t device;
        const char* path;  // under dev
        const char* name;
    } cases[] = {
        {"sysfs", true, {"ttyUSB0"}, usb, "serial/by-id/usb-FTDI", "ttyUSB0"},
        {"sysfs: a pty it names nothing", true, {}, pty, "pts/3", ""},
        {"hidden: the node", false, {"ttyUSB0"}, usb, "serial/by-id/usb-FTDI", "ttyUSB0"},
        {"hidden: a second node beside the kernel's", false, {"gps", "ttyUSB0"}, usb, "gps", "ttyUSB0"},
        {"hidden: a pty", false, {}, pty, "pts/3", ""},
        {"hidden: no node but the one named", false, {"modem"}, usb, "modem", "modem"},
    };
    for (const auto& c : cases) {
        testing::TemporaryFolder folder;
        const std::string dev = std::filesystem::canonical(folder.path("")).string() + "/dev";
        const std::string sys = folder.path("sys");
        std::filesystem::create_directories(dev + "/serial/by-id");
        std::filesystem::create_directories(dev + "/pts");
        for (const std::string& node : c.nodes) ASSERT_EQ(mknod((dev + "/" + node).c_str(), S_IFCHR | 0600, usb), 0);
        if (std::find(c.nodes.begin(), c.nodes.end(), "ttyUSB0") != c.nodes.end()) {
            std::filesystem::create_symlink("../../ttyUSB0", dev + "/serial/by-id/usb-FTDI");
        }
        ASSERT_EQ(mknod((dev + "/pts/3").c_str(), S_IFCHR | 0600, pty), 0);
        if (c.sysfs) {
            std::filesystem::create_directories(sys + "/dev/char");
            std::filesystem::create_symlink("../../devices/pci0000:00/usb1/ttyUSB0", sys + "/dev/char/188:0");
        }
        EXPECT_EQ(kernel_name_of(c.device, dev + "/" + c.path, sys, dev), c.name) << c.what;
    }
}

}  // namespace
}  // namespace linepattern
