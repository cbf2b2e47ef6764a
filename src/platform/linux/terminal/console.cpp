#include "platform/linux/terminal/console.h"

#include <errno.h>
#include <fcntl.h>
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
    struct stat input {};
    if (fstat(0, &input) != 0 || !S_ISCHR(input.st_mode)) {
        input_ = Input::not_a_device;
        return;
    }
    // tcgetsid answers only for the process's controlling terminal: the
    // same device that /dev/tty stands for.
    const bool controlling = tty_ >= 0 && isatty(0) && tcgetsid(0) == getsid(0);
    input_ = controlling ? Input::controlling_terminal : Input::other_device;
}

int Console::switch_off_signal_keys(bool keyboard) {
    if (tty_ < 0) return 0;  // no controlling terminal: no signal keys to fear
    if (tcgetattr(tty_, &saved_settings_) != 0) return errno;
    saved_ = true;
    termios settings = saved_settings_;
    settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    if (keyboard) {
        settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VTIME] = 0;
    }
    // TCSANOW, not TCSAFLUSH: keys typed before the start stay waiting.
    if (tcsetattr(tty_, TCSANOW, &settings) != 0) return errno;
    return 0;
}

void Console::restore() {
    if (!saved_) return;
    saved_ = false;
    // A terminal that has hung up takes no settings; nothing is left to restore.
    tcsetattr(tty_, TCSANOW, &saved_settings_);
}

}  // namespace linepattern
