// SPDX-License-Identifier: MIT
// libFuzzer: the terminal key decoder and the keyboard reader on any
// bytes. No crash, no sanitizer report, the Escape string only from a
// lone ESC, one key per call, and no wait.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "driver/stop_key.h"
#include "platform/linux/terminal/keyboard.h"
#include "platform/linux/terminal/terminal_keys.h"

using namespace linepattern;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool gives_escape(Keystroke key) {
    return !is_extended_key(key) && key.character == escape_code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The decoder over the whole input, key after key.
    std::vector<Keystroke> keys;
    for (std::size_t at = 0; at < size;) {
        const KeyDecoding got = decode_terminal_key(data + at, size - at);
        if (!got.complete) {
            require(size - at < longest_key_sequence);
            break;
        }
        require(got.consumed >= 1 && got.consumed <= size - at);
        require(gives_escape(got.key) == (size - at == 1 && data[at] == escape_code));
        keys.push_back(got.key);
        at += got.consumed;
    }

    // The keyboard reader on the same bytes through a pipe whose writing
    // end stays open: a read that waited would hang here.
    if (size > 4096) return 0;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return 0;
    require(write(ends[1], data, size) == static_cast<ssize_t>(size));
    Keyboard keyboard(ends[0]);
    std::size_t taken = 0;
    int error = 0;
    while (keyboard.keystroke_waiting(error)) {
        require(taken < keys.size());
        const Keystroke key = keyboard.take_keystroke();
        require(key.character == keys[taken].character && key.scan == keys[taken].scan);
        ++taken;
    }
    require(taken == keys.size());
    require(error == 0);
    close(ends[0]);
    close(ends[1]);
    return 0;
}
