// SPDX-License-Identifier: MIT
#include "support/tmux_pane.h"

#include <cctype>
#include <cstdlib>

#include "support/process.h"

namespace linepattern::testing {

namespace {

// Each quote inside the text closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

bool tmux_available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxPane::TmuxPane(const std::string& command, int columns, int rows) {
    // default-shell is set before new-session, as the pane starts under it. The command is quoted
    // twice because two shells read it: the one running tmux takes off the outer layer, the pane's
    // shell the inner.
    tmux("start-server \\; set-option -g default-shell /bin/sh \\; new-session -d -s pane -x " +
         std::to_string(columns) + " -y " + std::to_string(rows) + " " + quoted("exec /bin/sh -c " + quoted(command)));
}

// Runs before sockets_ is destroyed, so the socket's folder is still there for tmux to reach the
// server.
TmuxPane::~TmuxPane() { tmux("kill-server"); }

std::string TmuxPane::tmux(const std::string& arguments) const {
    // The arguments go to the shell as they are, so a caller quotes whatever the shell would
    // change.
    return shell_output("SHELL=/bin/sh TMUX_TMPDIR=" + quoted(sockets_.path("")) + " tmux -f /dev/null -L pane " +
                        arguments + " 2>&1");
}

void TmuxPane::send_keys(const std::string& keys) const { tmux("send-keys -t pane " + keys); }

std::string TmuxPane::tty() const { return trimmed(tmux("display-message -p -t pane '#{pane_tty}'")); }

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

}  // namespace linepattern::testing
