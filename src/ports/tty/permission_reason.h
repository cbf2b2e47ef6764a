// SPDX-License-Identifier: MIT
// Why the user may not open a device that the kernel refused with
// EACCES or EPERM, in words that say what to do: a folder on the way
// that the user may not enter, a group the user was added to but that
// this session does not have yet (the user has not logged in again), the
// group that may open it with the command that adds this user to it, or
// the one owner who may.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace linepattern {

// What the reason is found from, behind a seam so that tests can give
// users, groups and folders of their own.
class PermissionFacts {
public:
    virtual ~PermissionFacts() = default;
    virtual int stat(const char* path, struct stat* status) = 0;
    // Whether this process may enter (search) the folder, by its own rights.
    virtual bool may_enter(const char* folder) = 0;
    // Whether this process has the group, as its own or a supplementary one.
    virtual bool process_has_group(gid_t group) = 0;
    // Whether the user's entry (/etc/group and the like) lists the group:
    // what a new login would give.
    virtual bool user_entry_has_group(gid_t group) = 0;
    // The names of a group and of a user; empty when there is none.
    virtual std::string group_name(gid_t group) = 0;
    virtual std::string user_name(uid_t user) = 0;
    // The login name of the user who runs the program (the real user);
    // empty when the user has no entry.
    virtual std::string login_name() = 0;
};

// The system's own.
PermissionFacts& system_permission_facts();

// The reason, after "permission denied; ", for `path`.
std::string permission_reason(const char* path, PermissionFacts& facts);

}  // namespace linepattern
