// SPDX-License-Identifier: MIT
#include "platform/linux/privileges.h"

#include <errno.h>
#include <grp.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace linepattern {

namespace {

// Digits only, checked by hand because strtoul would also take leading blanks, a sign and trailing
// text: "-1" would wrap round to the largest value.
bool parse_id(const char* text, unsigned long& id) {
    if (text == nullptr || *text == '\0') return false;
    for (const char* c = text; *c != '\0'; ++c)
        if (*c < '0' || *c > '9') return false;
    // strtoul reports overflow through errno and never clears it, so an older error must not be
    // left there.
    errno = 0;
    id = std::strtoul(text, nullptr, 10);
    // 4294967294 passes; 4294967295 would turn into the ID -1 in the cast, which stands for no
    // user or group.
    return errno == 0 && id < 0xFFFFFFFFul;
}

}  // namespace

bool runs_with_borrowed_rights() { return geteuid() != getuid() || getegid() != getgid(); }

int give_up_borrowed_rights(const char* port, char* message, std::size_t size) {
    if (!runs_with_borrowed_rights()) return 0;
    const uid_t user = getuid();
    const gid_t group = getgid();
    // The group first: once the user is given up, the group could not be.
    if (setresgid(group, group, group) != 0 || setresuid(user, user, user) != 0) {
        std::snprintf(message, size, "%s: cannot give up the rights the program was installed with: %s",
                      port, std::strerror(errno));
        return EX_NOPERM;
    }
    // Read back, since a saved ID still at the installed value would let the process take the
    // rights up again.
    uid_t real = 0, effective = 0, saved = 0;
    gid_t real_group = 0, effective_group = 0, saved_group = 0;
    if (getresuid(&real, &effective, &saved) != 0 || getresgid(&real_group, &effective_group, &saved_group) != 0 ||
        effective != user || saved != user || effective_group != group || saved_group != group) {
        std::snprintf(message, size, "%s: the rights the program was installed with could not be given up", port);
        return EX_NOPERM;
    }
    return 0;
}

int give_up_extra_rights(char* message, std::size_t size) {
    // Tested first: under setuid root the effective user is 0 as well, but the user to become is
    // then the real one, not one named by the environment.
    if (runs_with_borrowed_rights()) return give_up_borrowed_rights("io", message, size);
    return give_up_sudo_root(message, size);
}

int give_up_sudo_root(char* message, std::size_t size) {
    if (geteuid() != 0) return 0;
    const char* uid_text = std::getenv("SUDO_UID");
    const char* gid_text = std::getenv("SUDO_GID");
    // With just one of the two set, the run goes on to parse_id, which refuses the null one.
    if (uid_text == nullptr && gid_text == nullptr) return 0;  // root itself, not through sudo
    unsigned long uid = 0, gid = 0;
    if (!parse_id(uid_text, uid) || !parse_id(gid_text, gid)) {
        std::snprintf(message, size, "io: SUDO_UID and SUDO_GID are not user and group numbers");
        return EX_OSERR;
    }
    const gid_t group = static_cast<gid_t>(gid);
    // setuid comes last, because the two group calls need root. Called as root, it changes the
    // real, effective and saved IDs together.
    if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(static_cast<uid_t>(uid)) != 0) {
        std::snprintf(message, size, "io: cannot give up root: %s", std::strerror(errno));
        return EX_OSERR;
    }
    // Taking root back must fail now. For uid 0 (root itself ran sudo) it would rightly succeed,
    // so the test is left out.
    if (uid != 0 && setuid(0) == 0) {
        std::snprintf(message, size, "io: root could not be given up");
        return EX_OSERR;
    }
    return 0;
}

}  // namespace linepattern
