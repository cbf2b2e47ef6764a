// One tmux server of a test's own, with one pane running a command in a
// real terminal. The server reads no configuration and runs every shell
// as /bin/sh, so that neither the user's tmux.conf nor a login shell that
// is nologin (a package build's user) plays any part.
#pragma once

#include <string>

namespace linepattern::testing {

bool tmux_available();

class TmuxPane {
public:
    // `name` makes the server's name, with this process's ID; `command`
    // runs under /bin/sh in a pane of `columns` by `rows`.
    TmuxPane(const std::string& name, const std::string& command, int columns = 80, int rows = 24);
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
    std::string server_;
};

// `text` without the white space at its end.
std::string trimmed(std::string text);

}  // namespace linepattern::testing
