// SPDX-License-Identifier: MIT
// What a refused opening says to do: the folder that may not be entered,
// a group not in this session yet, the group, the owner.
#include "ports/tty/permission_reason.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

namespace linepattern {
namespace {

// Users, groups and folders of the test's own: the user is number 1000,
// in the groups `process` now and `entry` after a new login.
struct FakeFacts final : PermissionFacts {
    // By default the group may read and write, so the answer turns on group membership. Without
    // group write, as in 0640 or 0600, joining the group would not help, and the expected text
    // names the owner instead.
    mode_t mode = 0660;
    uid_t owner = 0;
    gid_t group = 20;  // dialout
    // When false, `stat` fails, so mode, owner and group are unknown and the expected advice falls
    // back to "usually dialout".
    bool device_there = true;
    // Matched as exact strings: a bare name such as ttyUSB0 is checked against ".", not against a
    // full path. With two folders of one path closed, the outer one is expected in the answer.
    std::set<std::string> closed_folders;
    // `process` and `entry` are kept apart so that a case can put group 20 in `entry` alone: that
    // is a user added to the group whose running session started before.
    std::set<gid_t> process = {1000};
    std::set<gid_t> entry = {1000};

    int stat(const char*, struct stat* status) override {
        // Leaves `status` unfilled, so a caller must look at the result before reading it.
        if (!device_there) return -1;
        *status = {};
        status->st_mode = S_IFCHR | mode;
        status->st_uid = owner;
        status->st_gid = group;
        return 0;
    }
    bool may_enter(const char* folder) override { return closed_folders.count(folder) == 0; }
    bool process_has_group(gid_t g) override { return process.count(g) != 0; }
    bool user_entry_has_group(gid_t g) override { return entry.count(g) != 0; }
    // An empty answer means the number has no name, and the expected text then shows the number,
    // as with group 4321.
    std::string group_name(gid_t g) override { return g == 20 ? "dialout" : ""; }
    // Number 0 has no name here either, yet the cases expect "only root", so that word cannot come
    // from this lookup.
    std::string user_name(uid_t u) override { return u == 65534 ? "nobody" : ""; }
    // Empty stands for a user without an entry; the suggested command then has "$USER" for the
    // shell to fill in.
    std::string login = "alice";
    std::string login_name() override { return login; }
};

TEST(PermissionReason, SaysWhatTheUserLacks) {
    const struct {
        const char* what;
        const char* path;
        // Changes the defaults of `FakeFacts` for one case; the lambdas capture nothing, which
        // lets them convert to this plain function pointer.
        void (*set_up)(FakeFacts&);
        const char* says;
    } cases[] = {
        {"the group may", "/dev/ttyUSB0", [](FakeFacts&) {},
         "the user needs the port's group, dialout: sudo usermod -aG dialout alice, then log in again"},
        {"the group may, another user", "/dev/ttyUSB0", [](FakeFacts& f) { f.login = "bob"; },
         "the user needs the port's group, dialout: sudo usermod -aG dialout bob, then log in again"},
        {"the group may read only", "/dev/ttyUSB0", [](FakeFacts& f) { f.mode = 0640; },
         "only root may open it"},
        {"the group may, a user without an entry", "/dev/ttyUSB0", [](FakeFacts& f) { f.login.clear(); },
         "the user needs the port's group, dialout: sudo usermod -aG dialout \"$USER\", then log in again"},
        {"a login name with a control character", "/dev/ttyUSB0", [](FakeFacts& f) { f.login = "a\x1b]b"; },
         "the user needs the port's group, dialout: sudo usermod -aG dialout a\\e]b, then log in again"},
        {"added to the group, not logged in again", "/dev/ttyUSB0", [](FakeFacts& f) { f.entry.insert(20); },
         "the user is in the port's group, dialout, but this session is not yet: log in again (or run newgrp "
         "dialout)"},
        // In the group already: the kernel refused for another reason (an
        // ACL, a security module); the group is all that can be said.
        {"in the group now", "/dev/ttyUSB0", [](FakeFacts& f) { f.process.insert(20); f.entry.insert(20); },
         "the user needs the port's group, dialout"},
        {"a group without a name", "/dev/ttyUSB0", [](FakeFacts& f) { f.group = 4321; },
         "the user needs the port's group, number 4321: sudo usermod -aG 4321 alice, then log in again"},
        {"the folder on the way", "/dev/serial/by-id/usb-FTDI-if00",
         [](FakeFacts& f) { f.closed_folders = {"/dev/serial", "/dev/serial/by-id"}; },
         "the user may not enter the folder /dev/serial"},
        {"the working folder", "ttyUSB0", [](FakeFacts& f) { f.closed_folders = {"."}; },
         "the user may not enter the folder ."},
        {"the group may not", "/dev/ttyUSB0", [](FakeFacts& f) { f.mode = 0600; }, "only root may open it"},
        {"the owner only", "/dev/ttyUSB0", [](FakeFacts& f) { f.mode = 0640; f.owner = 65534; },
         "only its owner, nobody, may open it"},
        {"an owner without a name", "/dev/ttyUSB0", [](FakeFacts& f) { f.mode = 0600; f.owner = 777; },
         "only its owner, user number 777, may open it"},
        {"nothing to look at", "/dev/ttyUSB0", [](FakeFacts& f) { f.device_there = false; },
         "the user needs the port's group, usually dialout: sudo usermod -aG dialout alice, then log in again"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that one case's changes do not reach the next.
        FakeFacts facts;
        c.set_up(facts);
        EXPECT_EQ(permission_reason(c.path, facts), c.says) << c.what;
    }
}

// The system's answers agree with id(1): the process's groups with
// `id -G`, the user's entry with `id -G NAME`, which reads the entry.
TEST(PermissionReason, TheSystemsGroupsAreThoseIdShows) {
    PermissionFacts& facts = system_permission_facts();
    const auto groups_of = [](const std::string& command) {
        std::set<gid_t> groups;
        std::FILE* pipe = popen(command.c_str(), "r");
        // EXPECT, as ASSERT returns without a value and cannot stand in a lambda that returns a
        // set; the checks for null below carry on from a failed popen.
        EXPECT_NE(pipe, nullptr);
        // Reads numbers until the output ends or something is no number; the set drops repeats.
        for (unsigned number = 0; pipe != nullptr && std::fscanf(pipe, "%u", &number) == 1;) groups.insert(number);
        if (pipe != nullptr) pclose(pipe);
        return groups;
    };
    // The command runs as a child of this process and inherits its groups, so its output can be
    // compared with what `process_has_group` says.
    const std::set<gid_t> process = groups_of("id -G");
    const std::set<gid_t> entry = groups_of("id -G \"$(id -un)\"");
    // An empty set means the command gave nothing, and the comparison below would then prove
    // little.
    ASSERT_FALSE(process.empty());
    ASSERT_FALSE(entry.empty());
    // Compares groups the user lacks as well as those held. Numbers from 200 up, such as a user's
    // own group 1000, are not compared.
    for (gid_t group = 0; group < 200; ++group) {
        EXPECT_EQ(facts.process_has_group(group), process.count(group) != 0) << group;
        EXPECT_EQ(facts.user_entry_has_group(group), entry.count(group) != 0) << group;
    }
    EXPECT_EQ(facts.group_name(0), "root");
    EXPECT_EQ(facts.user_name(0), "root");
    EXPECT_EQ(facts.login_name(), facts.user_name(getuid()));
    // The line above would also hold if both names were empty.
    EXPECT_FALSE(facts.login_name().empty());
    EXPECT_TRUE(facts.may_enter("/"));
}

}  // namespace
}  // namespace linepattern
