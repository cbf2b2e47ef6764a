// SPDX-License-Identifier: MIT
// One tmux server of a test's own, with one pane running a command in a
// real terminal. The server reads no configuration and runs every shell
// as /bin/sh, so that neither the user's tmux.conf nor a login shell that
// is nologin (a package build's user) plays any part, and its socket is
// in a folder of its own.
#pragma once

#include <string>

#include "support/process.h"

namespace linepattern::testing {

bool tmux_available();

class TmuxPane {
public:
    // `command` runs under /bin/sh in a pane of `columns` by `rows`.
    explicit TmuxPane(const std::string& command, int columns = 80, int rows = 24);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // A tmux command to this server; what it printed.
    std::string tmux(const std::string& arguments) const;
    // Keys as send-keys names them (Escape, C-c, F1, a).
    void send_keys(const std::string& keys) const;
    // The pane's terminal, /dev/pts/N.
    std::string tty() const;

private:
    // The server's socket lives here, one server a folder, not in
    // /tmp/tmux-UID, which in a user namespace may belong to a user the
    // test is not.
    TemporaryFolder sockets_;
};

// `text` without the white space at its end.
std::string trimmed(std::string text);

}  // namespace linepattern::testing
