/*
 * Turns a process started as root through sudo into the invoking user, working from the ids sudo
 * leaves in the environment. Both ids are parsed before anything is changed, then the switch is
 * made and tested by trying to undo it.
 */
#include "ports/io/privileges.h"

#include <errno.h>
#include <grp.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace linepattern {

namespace {

bool parse_id(const char* text, unsigned long& id) {
    if (text == nullptr || *text == '\0') return false;
    // Digits only, since strtoul() would also take leading spaces or a sign and turn "-1" into a
    // huge number.
    for (const char* c = text; *c != '\0'; ++c)
        if (*c < '0' || *c > '9') return false;
    errno = 0;
    id = std::strtoul(text, nullptr, 10);
    // Excludes 4294967295, which as a 32-bit id is -1, the value that stands for no id.
    return errno == 0 && id < 0xFFFFFFFFul;
}

}  // namespace

int give_up_sudo_root(char* message, std::size_t size) {
    if (geteuid() != 0) return 0;
    const char* uid_text = std::getenv("SUDO_UID");
    const char* gid_text = std::getenv("SUDO_GID");
    // With just one of the two set, parse_id() gets a null and the call is refused.
    if (uid_text == nullptr && gid_text == nullptr) return 0;  // root itself, not through sudo
    unsigned long uid = 0, gid = 0;
    if (!parse_id(uid_text, uid) || !parse_id(gid_text, gid)) {
        std::snprintf(message, size, "io: SUDO_UID and SUDO_GID are not user and group numbers");
        return EX_OSERR;
    }
    const gid_t group = static_cast<gid_t>(gid);
    // The user goes last: once setuid() has dropped root, the groups could no longer be changed.
    if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(static_cast<uid_t>(uid)) != 0) {
        std::snprintf(message, size, "io: cannot give up root: %s", std::strerror(errno));
        return EX_OSERR;
    }
    // Regaining root must fail; for uid 0 it would succeed rightly, so the test is skipped.
    if (uid != 0 && setuid(0) == 0) {
        std::snprintf(message, size, "io: root could not be given up");
        return EX_OSERR;
    }
    return 0;
}

}  // namespace linepattern
