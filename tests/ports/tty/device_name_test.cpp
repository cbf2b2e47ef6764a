// SPDX-License-Identifier: MIT
// A bare device name: taken as the device under /dev where it is no file
// in the working folder and the device is there; every other name as
// given.
#include "ports/tty/device_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/process.h"

namespace linepattern {
namespace {

TEST(DeviceName, ABareNameIsTheDeviceUnderDevWhereItIsNoFileHere) {
    // A /dev and a working folder of the test's own.
    testing::TemporaryFolder folder;
    const std::string dev = folder.path("dev");
    const std::string here = folder.path("here");
    ASSERT_EQ(mkdir(dev.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dev + "/pts").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(here.c_str(), 0755), 0);
    for (const char* file : {"/ttyUSB0", "/ttyS1", "/pts/3", "/here-too"}) std::ofstream(dev + file).close();
    std::ofstream(here + "/here-too").close();
    ASSERT_EQ(symlink("nowhere", (here + "/dangling").c_str()), 0);
    std::ofstream(dev + "/dangling").close();

    const struct {
        const char* name;
        std::string opened;
        std::string under_dev;
    } cases[] = {
        {"ttyUSB0", dev + "/ttyUSB0", dev + "/ttyUSB0"},
        {"pts/3", dev + "/pts/3", dev + "/pts/3"},
        // A file of that name here is what the user meant, a dangling link too.
        {"here-too", "here-too", dev + "/here-too"},
        {"dangling", "dangling", dev + "/dangling"},
        // Neither here nor there: as given, and the failure names both.
        {"ttyUSB9", "ttyUSB9", dev + "/ttyUSB9"},
        // Paths by their look are never looked for under /dev.
        {"/dev/ttyS1", "/dev/ttyS1", ""},
        {"./ttyS1", "./ttyS1", ""},
        {"../ttyS1", "../ttyS1", ""},
        {".", ".", ""},
        {"..", "..", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(device_path_for(c.name, dev, here), c.opened) << c.name;
        EXPECT_EQ(under_dev(c.name, dev), c.under_dev) << c.name;
    }
    // The system's own /dev, from the working folder: /dev/null is there.
    if (access("null", F_OK) != 0) {
        EXPECT_EQ(device_path_for("null"), "/dev/null");
    }
}

}  // namespace
}  // namespace linepattern
