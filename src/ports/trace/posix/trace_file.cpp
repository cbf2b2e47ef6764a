// SPDX-License-Identifier: MIT
#include "ports/trace/trace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace linepattern {

int create_trace_file(const char* path, int& file) {
    if (names_standard_output(path)) {
        file = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        return file < 0 ? errno : 0;
    }
    // Non-blocking, so that a FIFO nobody reads refuses at once (ENXIO)
    // instead of holding the program in open; writes block as usual.
    file = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (file < 0) return errno;
    const int flags = fcntl(file, F_GETFL);
    if (flags < 0 || fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    return 0;
}

int write_trace_file(int file, const char* data, std::size_t size, std::size_t& written) {
    written = 0;
    const ssize_t count = ::write(file, data, size);
    if (count < 0) return errno;
    written = static_cast<std::size_t>(count);
    return 0;
}

int cut_trace_file(int file, std::uint64_t size) {
    return ftruncate(file, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int close_trace_file(int file) { return ::close(file) == 0 ? 0 : errno; }

const char* trace_creation_failure(int error, const char* path) {
    // ENXIO from a FIFO opened without waiting: nobody reads it yet.
    struct stat status {};
    const bool fifo = stat(path, &status) == 0 && S_ISFIFO(status.st_mode);
    return error == ENXIO && fifo ? "no process reads the FIFO" : std::strerror(error);
}

}  // namespace linepattern
