// SPDX-License-Identifier: MIT
// A lock folder of a test's own where the real program looks for it: a
// child process in a mount namespace of its own, with a fresh tmpfs over
// /run/lock (or over /run, which leaves no lock folder at all), so that
// the program's UUCP locks can be tested without touching the machine's.
#pragma once

#include <functional>
#include <string>

namespace linepattern::testing {

struct PrivateMount {
    std::string target = "/run/lock";
    std::string options = "mode=1777";  // the tmpfs's
    bool read_only = false;
    // A file of this many bytes made in it before it is made read-only:
    // a full folder.
    long filler = 0;
};

// Runs `body` in such a child; its failures are reported there (to
// standard output, as any test's) and come back as its status: 0 when
// there were none, 1 when there were, 77 where no mount namespace can be
// had (not root).
int with_private_mount(const PrivateMount& mount, const std::function<void()>& body);

}  // namespace linepattern::testing
