// SPDX-License-Identifier: MIT
// A Windows pipe for a test to feed standard input through: the writing
// end the test's, the reading end the program's or its reader's.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace linepattern::testing {

struct Pipe {
    Pipe() { EXPECT_TRUE(CreatePipe(&read, &write, nullptr, 0)); }
    ~Pipe() {
        CloseHandle(read);
        if (write != nullptr) CloseHandle(write);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void send(const std::string& bytes) {
        DWORD sent = 0;
        EXPECT_TRUE(WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &sent, nullptr));
    }
    void close_writer() {
        CloseHandle(write);
        write = nullptr;
    }
    // The bytes still in the pipe, read by nobody.
    DWORD waiting() const {
        DWORD available = 0;
        EXPECT_TRUE(PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr));
        return available;
    }
    HANDLE read = nullptr, write = nullptr;
};

}  // namespace linepattern::testing
