// SPDX-License-Identifier: MIT
// Giving up rights the program does not need past the opening of its
// port: the process's rights are the Linux platform's, and a port that
// needs them to be opened is handed the step through the seam
// (give_up_rights_after_opening, start_up_steps.h).
#pragma once

#include <cstddef>

namespace linepattern {

// When the program runs as root through sudo (SUDO_UID and SUDO_GID set),
// becomes the user who ran sudo, for good: groups, group, then user. Port
// I/O already granted stays granted. Returns 0, or a sysexits status with
// a one-line reason in `message`; a value that is not a plain number is
// refused rather than ignored, since running on as root is the worse fault.
int give_up_sudo_root(char* message, std::size_t size);

// Whether the program runs with rights it was installed with (setuid or
// setgid): the effective user or group is not the real one.
bool runs_with_borrowed_rights();

// Installed setuid or setgid: becomes the real user and group for good
// (real, effective and saved IDs), so that nothing is opened with rights
// that are not the user's own. Returns 0, or EX_NOPERM with a one-line
// reason naming `port`: a run that cannot give them up must not go on.
int give_up_borrowed_rights(const char* port, char* message, std::size_t size);

// What the io port gives up right after ioperm(): borrowed rights, or
// root when started through sudo.
int give_up_extra_rights(char* message, std::size_t size);

}  // namespace linepattern
