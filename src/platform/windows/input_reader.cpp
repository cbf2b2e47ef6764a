// SPDX-License-Identifier: MIT
#include "platform/windows/input_reader.h"

#include <atomic>

namespace linepattern {

ReadOutcome read_one_byte(HANDLE input) {
    ReadOutcome outcome;
    outcome.done = ReadFile(input, &outcome.byte, 1, &outcome.got, nullptr) != 0;
    if (!outcome.done) outcome.error = GetLastError();
    return outcome;
}

// What the thread and the reader share: the thread holds it as long as it
// runs, so that a thread left to end with its read writes into nothing
// freed. Its handle of the input is its own for the same reason.
struct InputReader::Shared {
    HANDLE input = nullptr;
    HANDLE asked = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // a read, or the end, asked for
    HANDLE over = CreateEventW(nullptr, TRUE, FALSE, nullptr);    // the read asked for is over
    std::atomic<bool> quit{false};
    ReadOutcome outcome;  // written before `over` is set

    ~Shared() {
        for (const HANDLE handle : {input, asked, over}) {
            if (handle != nullptr) CloseHandle(handle);
        }
    }
};

namespace {

// How long the end of the reader waits for a cancelled read to return,
// a look at a time: the cancel can come before the thread is in its read.
constexpr int cancel_tries = 100;
constexpr DWORD cancel_wait_ms = 10;

}  // namespace

InputReader::InputReader(HANDLE input) : input_(input) {}

InputReader::~InputReader() {
    if (thread_ == nullptr) return;
    shared_->quit.store(true);
    SetEvent(shared_->asked);
    for (int i = 0; i < cancel_tries; ++i) {
        if (asked_) CancelSynchronousIo(thread_);
        if (WaitForSingleObject(thread_, cancel_wait_ms) == WAIT_OBJECT_0) break;
    }
    CloseHandle(thread_);
}

DWORD WINAPI InputReader::thread_main(void* argument) {
    const std::unique_ptr<std::shared_ptr<Shared>> held(static_cast<std::shared_ptr<Shared>*>(argument));
    Shared& shared = **held;
    for (;;) {
        WaitForSingleObject(shared.asked, INFINITE);
        if (shared.quit.load()) return 0;
        shared.outcome = read_one_byte(shared.input);
        SetEvent(shared.over);
    }
}

HANDLE InputReader::request() {
    if (asked_) return shared_->over;
    if (thread_ == nullptr) {
        auto shared = std::make_shared<Shared>();
        if (shared->asked == nullptr || shared->over == nullptr ||
            !DuplicateHandle(GetCurrentProcess(), input_, GetCurrentProcess(), &shared->input, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            return nullptr;
        }
        auto* held = new std::shared_ptr<Shared>(shared);
        thread_ = CreateThread(nullptr, 0, thread_main, held, 0, nullptr);
        if (thread_ == nullptr) {
            delete held;
            return nullptr;
        }
        shared_ = std::move(shared);
    }
    ResetEvent(shared_->over);
    asked_ = true;
    SetEvent(shared_->asked);
    return shared_->over;
}

ReadOutcome InputReader::take() {
    if (thread_ == nullptr) return read_one_byte(input_);
    asked_ = false;
    return shared_->outcome;
}

}  // namespace linepattern
