#include "support/tmux_pane.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "support/process.h"

namespace linepattern::testing {

namespace {

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

bool tmux_available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxPane::TmuxPane(const std::string& name, const std::string& command, int columns, int rows)
    : server_("linepattern-" + name + "-" + std::to_string(getpid())) {
    std::replace(server_.begin(), server_.end(), '/', '-');  // a parameterised test's name
    tmux("start-server \\; set-option -g default-shell /bin/sh \\; new-session -d -s pane -x " +
         std::to_string(columns) + " -y " + std::to_string(rows) + " " + quoted("exec /bin/sh -c " + quoted(command)));
}

TmuxPane::~TmuxPane() { tmux("kill-server"); }

std::string TmuxPane::tmux(const std::string& arguments) const {
    return shell_output("SHELL=/bin/sh tmux -f /dev/null -L " + quoted(server_) + " " + arguments + " 2>&1");
}

void TmuxPane::send_keys(const std::string& keys) const { tmux("send-keys -t pane " + keys); }

std::string TmuxPane::tty() const { return trimmed(tmux("display-message -p -t pane '#{pane_tty}'")); }

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

}  // namespace linepattern::testing
