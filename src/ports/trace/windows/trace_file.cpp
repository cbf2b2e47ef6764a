// SPDX-License-Identifier: MIT
// The trace's file through the C library's low-level I/O, in binary mode
// (the text mode would write every newline as CR LF), its name in UTF-16.
#include "ports/trace/trace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "util/windows/wide_text.h"

namespace linepattern {

int create_trace_file(const char* path, int& file) {
    if (names_standard_output(path)) {
        file = _dup(_fileno(stdout));
        if (file < 0) return errno;
        _setmode(file, _O_BINARY);
        return 0;
    }
    file = _wopen(wide_of(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    return file < 0 ? errno : 0;
}

int write_trace_file(int file, const char* data, std::size_t size, std::size_t& written) {
    written = 0;
    const int count = _write(file, data, static_cast<unsigned>(size > INT_MAX ? INT_MAX : size));
    if (count < 0) return errno;
    written = static_cast<std::size_t>(count);
    return 0;
}

int cut_trace_file(int file, std::uint64_t size) {
    return _chsize_s(file, static_cast<long long>(size));
}

int close_trace_file(int file) { return _close(file) == 0 ? 0 : errno; }

const char* trace_creation_failure(int error, const char*) { return std::strerror(error); }

}  // namespace linepattern
