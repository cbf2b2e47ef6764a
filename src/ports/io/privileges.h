#pragma once

#include <cstddef>

namespace linepattern {

// When the program runs as root through sudo (SUDO_UID and SUDO_GID set),
// becomes the user who ran sudo, for good: groups, group, then user. Port
// I/O already granted stays granted. Returns 0, or a sysexits status with
// a one-line reason in `message`; a value that is not a plain number is
// refused rather than ignored, since running on as root is the worse fault.
int give_up_sudo_root(char* message, std::size_t size);

}  // namespace linepattern
