// SPDX-License-Identifier: MIT
#include "platform/linux/terminal/keyboard.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

namespace linepattern {

// Reads until nothing more is waiting or the buffer is full. An interrupting signal counts as
// nothing read, not as an error.
int Keyboard::read_available() {
    while (used_ < sizeof buffer_) {
        pollfd ready{fd_, POLLIN, 0};
        const int count = poll(&ready, 1, 0);
        if (count < 0) return errno == EINTR ? 0 : errno;
        if (count == 0) return 0;
        // POLLIN is looked at before the hang-up, so bytes sent ahead of it are still read.
        if ((ready.revents & POLLIN) == 0) {
            if (ready.revents & (POLLHUP | POLLERR)) hung_up_ = true;
            return 0;
        }
        const ssize_t got = read(fd_, buffer_ + used_, sizeof buffer_ - used_);
        if (got < 0) return errno == EINTR || errno == EAGAIN ? 0 : errno;
        if (got == 0) {
            // A terminal in raw mode reads as empty only once hung up.
            hung_up_ = true;
            return 0;
        }
        used_ += static_cast<std::size_t>(got);
    }
    return 0;
}

bool Keyboard::keystroke_waiting(int& error) {
    error = 0;
    // A key once decoded stays until take_keystroke, so asking again reads nothing.
    if (next_.complete) return true;
    error = read_available();
    if (error != 0 || used_ == 0) return false;
    next_ = decode_terminal_key(buffer_, used_);
    // A full buffer leaves no room for the bytes that could complete a key, so all of it is given
    // out as one unknown key.
    if (!next_.complete && used_ == sizeof buffer_) {
        next_ = KeyDecoding{true, Keystroke{0, unknown_key_scan}, used_};  // cannot be a key
    }
    return next_.complete;
}

Keystroke Keyboard::take_keystroke() {
    const Keystroke key = next_.key;
    // Bytes behind the key move to the front: of 5 held with 3 consumed, 2 stay for the next
    // decoding.
    std::memmove(buffer_, buffer_ + next_.consumed, used_ - next_.consumed);
    used_ -= next_.consumed;
    next_ = KeyDecoding{};
    return key;
}

}  // namespace linepattern
