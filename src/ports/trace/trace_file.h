// SPDX-License-Identifier: MIT
// The trace's file, as the operating system keeps it: created, written,
// cut back and closed. Each returns 0 or an errno value. One
// implementation per system family (posix/, windows/), so that the trace
// itself is the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace linepattern {

// "-" names standard output, as is usual; "./-" is a file of that name.
inline bool names_standard_output(const char* path) { return path[0] == '-' && path[1] == '\0'; }

// The trace's name in messages.
inline const char* trace_shown_as(const char* path) { return names_standard_output(path) ? "standard output" : path; }

// Why a trace is refused that is the file behind standard stream
// `stream` (0, 1 or 2), in the words each system's trace_refusal gives.
inline std::string standard_stream_refusal(int stream) {
    const char* const names[] = {"standard input", "standard output", "standard error"};
    return std::string("is ") + names[stream] + "; name another file";
}

// Creates or truncates `path` for writing; `file` is the handle. For "-",
// a handle of its own on standard output, in binary mode.
int create_trace_file(const char* path, int& file);

// Writes up to `size` bytes; `written` is how many went. EINTR is the
// caller's to retry.
int write_trace_file(int file, const char* data, std::size_t size, std::size_t& written);

// Cuts the file back to `size` bytes (a pipe cannot be cut: no harm).
// Never asked of standard output, which may hold what others wrote.
int cut_trace_file(int file, std::uint64_t size);

int close_trace_file(int file);

// The reason a creation failed with `error`, in words.
const char* trace_creation_failure(int error, const char* path);

}  // namespace linepattern
