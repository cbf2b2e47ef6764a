// SPDX-License-Identifier: MIT
#include "ports/tty/permission_reason.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "util/printable.h"

namespace linepattern {

namespace {

// A user's entry: the name and the primary group.
bool user_entry(uid_t user, std::string& name, gid_t& group) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(user, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return false;
    name = found->pw_name;
    group = found->pw_gid;
    return true;
}

bool holds(const std::vector<gid_t>& groups, gid_t group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

class SystemPermissionFacts final : public PermissionFacts {
public:
    int stat(const char* path, struct stat* status) override { return ::stat(path, status); }

    // The effective rights, which are the user's own: borrowed ones were
    // given up before any port is opened.
    bool may_enter(const char* folder) override { return faccessat(AT_FDCWD, folder, X_OK, AT_EACCESS) == 0; }

    bool process_has_group(gid_t group) override {
        if (getegid() == group) return true;
        const int count = getgroups(0, nullptr);
        if (count <= 0) return false;
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        groups.resize(static_cast<std::size_t>(std::max(getgroups(count, groups.data()), 0)));
        return holds(groups, group);
    }

    bool user_entry_has_group(gid_t group) override {
        std::string name;
        gid_t primary = 0;
        if (!user_entry(getuid(), name, primary)) return false;
        int count = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        if (getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) {
            groups.resize(static_cast<std::size_t>(count));
            if (getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) return false;
        }
        groups.resize(static_cast<std::size_t>(count));
        return primary == group || holds(groups, group);
    }

    std::string group_name(gid_t group) override {
        struct group entry {};
        struct group* found = nullptr;
        char buffer[4096];
        if (getgrgid_r(group, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return {};
        return found->gr_name;
    }

    std::string user_name(uid_t user) override {
        std::string name;
        gid_t group = 0;
        return user_entry(user, name, group) ? name : std::string();
    }

    std::string login_name() override { return user_name(getuid()); }
};

// The first folder on the way to `path`, as it is written, that the
// process may not enter; empty when there is none.
std::string folder_not_entered(const std::string& path, PermissionFacts& facts) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (!facts.may_enter(folder.c_str())) return folder;
    }
    // A relative name starts in the working folder.
    if (!path.empty() && path[0] != '/' && !facts.may_enter(".")) return ".";
    return {};
}

std::string group_text(gid_t group, PermissionFacts& facts) {
    const std::string name = facts.group_name(group);
    return name.empty() ? formatted("number %u", static_cast<unsigned>(group)) : printable(name.c_str());
}

// The command that gives this user `group` (a name, or a number, which
// usermod takes too) at the next login: what to do, to copy as it is. A
// user without an entry is named as the shell knows it.
std::string joining(const std::string& group, PermissionFacts& facts) {
    const std::string login = facts.login_name();
    return formatted("sudo usermod -aG %s %s, then log in again", group.c_str(),
                     login.empty() ? "\"$USER\"" : printable(login.c_str()).c_str());
}

}  // namespace

PermissionFacts& system_permission_facts() {
    static SystemPermissionFacts facts;
    return facts;
}

std::string permission_reason(const char* path, PermissionFacts& facts) {
    if (const std::string folder = folder_not_entered(path, facts); !folder.empty()) {
        return formatted("the user may not enter the folder %s", printable(folder.c_str()).c_str());
    }
    struct stat status {};
    if (facts.stat(path, &status) != 0) {
        return "the user needs the port's group, usually dialout: " + joining("dialout", facts);
    }
    if ((status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
        const std::string group = group_text(status.st_gid, facts);
        // Added to the group since logging in: only a new login (or
        // newgrp) gives the process the group.
        if (!facts.process_has_group(status.st_gid) && facts.user_entry_has_group(status.st_gid)) {
            return formatted("the user is in the port's group, %s, but this session is not yet: log in again "
                             "(or run newgrp %s)",
                             group.c_str(), group.c_str());
        }
        // In the group already: the kernel refused for another reason (an
        // ACL, a security module), which no command here would mend.
        if (facts.process_has_group(status.st_gid)) return formatted("the user needs the port's group, %s", group.c_str());
        const std::string name = facts.group_name(status.st_gid);
        return formatted("the user needs the port's group, %s: %s", group.c_str(),
                         joining(name.empty() ? std::to_string(status.st_gid) : printable(name.c_str()), facts).c_str());
    }
    if (status.st_uid == 0) return "only root may open it";
    const std::string owner = facts.user_name(status.st_uid);
    if (owner.empty()) return formatted("only its owner, user number %u, may open it", static_cast<unsigned>(status.st_uid));
    return formatted("only its owner, %s, may open it", printable(owner.c_str()).c_str());
}

}  // namespace linepattern
