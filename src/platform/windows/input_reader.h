// SPDX-License-Identifier: MIT
// Redirected standard input read on a thread of its own, one byte at a
// time and only when asked.
//
// A pipe gives nothing to wait on for its data, and a read of it waits
// for nothing else. So the thread makes the read, which costs no wakeup
// while no byte comes, and sets an event when the byte, the end or a
// failure is in: the program's own thread waits on that event beside the
// others it must wake for. The thread reads nothing ahead: each byte is
// read when the stop test asks for one, so that what the program does
// not take stays in the pipe for whoever reads it next.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace linepattern {

// What one read of a byte gave.
struct ReadOutcome {
    bool done = false;     // ReadFile succeeded
    DWORD got = 0;         // bytes read: 0 at the end
    std::uint8_t byte = 0;
    DWORD error = 0;       // GetLastError() of a read that failed
};

// The read of one byte as ReadFile makes it, for the thread and for a
// file, which is always ready.
ReadOutcome read_one_byte(HANDLE input);

class InputReader {
public:
    // Reads `input`, which stays the caller's to close; the thread starts
    // with the first request.
    explicit InputReader(HANDLE input);
    // Ends the thread: a read that still waits is cancelled first, so that
    // no byte that comes later is taken. Should the system not cancel it,
    // the thread is left to end with its read, on state of its own.
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // Asks for the next byte, unless it is asked for already; returns the
    // event that is set once the read is over, or nullptr where no thread
    // can be started: take then makes the read itself, waiting.
    HANDLE request();

    // The outcome of the read asked for, taken: called once the event is
    // set. The next request reads the next byte.
    ReadOutcome take();

    // Whether a read is asked for and its outcome not taken yet: the
    // thread, not the caller, takes the next byte.
    bool read_asked() const { return asked_; }

private:
    struct Shared;
    static DWORD WINAPI thread_main(void* shared);

    HANDLE input_;
    std::shared_ptr<Shared> shared_;
    HANDLE thread_ = nullptr;
    bool asked_ = false;  // a read asked for, its outcome not taken yet
};

}  // namespace linepattern
