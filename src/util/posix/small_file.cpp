// SPDX-License-Identifier: MIT
#include "util/posix/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace linepattern {

// Reads small files whole and takes paths apart; a failure comes back as an empty string or false,
// with no error code. first_line builds on file_text, so an unreadable file and an empty first
// line look the same.
std::string file_text(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // The size is tested before the append, so the text can reach 65536 + 4096 bytes. A read
        // error keeps what came before it.
        if (got <= 0 || text.size() > 65536) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

std::string first_line(const std::string& path) {
    const std::string text = file_text(path);
    return text.substr(0, text.find('\n'));
}

std::string resolved_path(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

std::string link_target(const std::string& path) {
    char target[PATH_MAX];
    // readlink writes no terminating null: the length must come from its result.
    const ssize_t size = ::readlink(path.c_str(), target, sizeof target);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : std::string();
}

std::string last_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parent_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/dev/ttyS0" gives "/dev", "/dev" gives "/".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace linepattern
