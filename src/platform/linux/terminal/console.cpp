// SPDX-License-Identifier: MIT
#include "platform/linux/terminal/console.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace linepattern {

void ensure_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

Console::~Console() {
    if (tty_ >= 0) close(tty_);
}

void Console::start_up() {
    tty_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Open for writing only (nohup's /dev/null in the place of a
    // terminal): nothing will ever be read from it.
    if (const int mode = fcntl(0, F_GETFL); mode >= 0 && (mode & O_ACCMODE) == O_WRONLY) {
        input_ = Input::no_input;
        return;
    }
    struct stat input {};
    if (fstat(0, &input) != 0 || !S_ISCHR(input.st_mode)) {
        input_ = Input::not_a_device;
        return;
    }
    // tcgetsid answers only for the process's controlling terminal: the
    // same device that /dev/tty stands for.
    const bool controlling = tty_ >= 0 && isatty(0) && tcgetsid(0) == getsid(0);
    input_ = controlling ? Input::console : Input::other_device;
}

bool Console::in_foreground() const { return tcgetpgrp(tty_) == getpgrp(); }

int Console::switch_off_signal_keys(bool keyboard) {
    if (tty_ < 0) return 0;  // no controlling terminal: no signal keys to fear
    if (!saved_) {
        // Allowed from the background too: only changing them is not.
        if (tcgetattr(tty_, &saved_settings_) != 0) return errno;
        saved_ = true;
    }
    keyboard_ = keyboard;
    wanted_ = true;
    return take();
}

// Whatever happened to the settings while the process was stopped (a
// shell puts its own back), they are taken anew.
int Console::take_again() {
    taken_ = false;
    return take();
}

int Console::take() {
    if (!wanted_ || taken_) return 0;
    // In the background with input redirected, the terminal's keys cannot
    // reach the program: the terminal stays as it is until it comes to the
    // foreground. With the keyboard, the change itself stops the program
    // (SIGTTOU) until then, as for any terminal program.
    if (!keyboard_ && !in_foreground()) return 0;
    termios settings = saved_settings_;
    settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    if (keyboard_) {
        settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VTIME] = 0;
    }
    // TCSANOW, not TCSAFLUSH: keys typed before the start stay waiting.
    if (tcsetattr(tty_, TCSANOW, &settings) != 0) return errno;
    taken_ = true;
    return 0;
}

void Console::give_back() {
    if (!taken_) return;
    taken_ = false;
    // SIGTTOU held back meanwhile, so that the settings go back even from
    // the background. A terminal that has hung up takes no settings;
    // nothing is left to restore then.
    sigset_t tty_output, before;
    sigemptyset(&tty_output);
    sigaddset(&tty_output, SIGTTOU);
    sigprocmask(SIG_BLOCK, &tty_output, &before);
    tcsetattr(tty_, TCSANOW, &saved_settings_);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void Console::restore() {
    give_back();
    wanted_ = false;
}

}  // namespace linepattern
