// SPDX-License-Identifier: MIT
#include "platform/windows/device_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "util/windows/wide_text.h"

namespace linepattern {
namespace {

// Checks two questions about Windows paths: whether a path names a device, and whether a path and
// an open handle lead to the same file. The first runs a table of names through names_a_device;
// the second compares real files in the temporary folder by same_disk_file.
TEST(DeviceNames, WhatWindowsOpensAsADeviceWhateverItsExtension) {
    const struct {
        const char* path;
        bool device;
    } cases[] = {
        {"com5.vcd", true},     {"COM1", true},          {"nul.vcd", true},        {"NUL", true},
        {"con.vcd", true},      {"prn.txt", true},       {"aux", true},            {"lpt1.vcd", true},
        {"LPT9.a.b", true},     {"com0.vcd", true},      {"C:\\x\\con.vcd", true}, {"sub/nul.vcd", true},
        {"nul .vcd", true},     {"conin$", true},        {"CONOUT$.txt", true},    {"\\\\.\\COM5", true},
        {"COM\xc2\xb9.vcd", true},  // the superscript one
        {"COM5:", true},        {"nul:", true},          {"C:\\x\\lpt1:", true},  {"c:", false},
        {"t.vcd:", false},      {"C:", false},
        {"com10.vcd", false},   {"comx.vcd", false},     {"console.vcd", false},   {"nullify.vcd", false},
        {"t.vcd", false},       {"C:\\con\\t.vcd", false}, {"lpt.vcd", false},     {"x.nul", false},
    };
    // The last path part, up to its first dot, decides: LPT9.a.b is a device, x.nul and
    // C:\con\t.vcd are not. COM takes a single digit, so com0 matches and com10 does not.
    for (const auto& c : cases) EXPECT_EQ(names_a_device(wide_of(c.path)), c.device) << c.path;
}

TEST(DeviceNames, AFileIsTheSameAsAHandleOnlyWhenItIsTheSameFile) {
    char folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    const std::string a = std::string(folder) + "linepattern-same-a.txt", b = std::string(folder) + "linepattern-same-b.txt";
    // Both files must exist, so that the false for b comes from its being another file, not a
    // missing one.
    for (const std::string& path : {a, b}) {
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    const HANDLE handle = CreateFileW(wide_of(a.c_str()).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(same_disk_file(wide_of(a.c_str()), handle));
    EXPECT_FALSE(same_disk_file(wide_of(b.c_str()), handle));
    EXPECT_FALSE(same_disk_file(wide_of((a + ".missing").c_str()), handle));
    // Close before removing: the handle was opened without FILE_SHARE_DELETE, so a could not be
    // deleted while it is open.
    CloseHandle(handle);
    std::remove(a.c_str());
    std::remove(b.c_str());
}

}  // namespace
}  // namespace linepattern
