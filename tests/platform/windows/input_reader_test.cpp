// SPDX-License-Identifier: MIT
// The reader's hand-over: a byte read only when asked, its event set
// only once the byte, the end or a failure is in, nothing read ahead,
// and no byte taken after the reader is gone.
#include "platform/windows/input_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/windows_pipe.h"

namespace linepattern {
namespace {

using testing::Pipe;

constexpr DWORD a_while_ms = 200;  // long enough for a read to have ended, had it been able to
constexpr DWORD at_most_ms = 10'000;

TEST(InputReader, HandsOverEachByteWhenItComesAndReadsNothingAhead) {
    Pipe pipe;
    InputReader reader(pipe.read);
    const HANDLE over = reader.request();
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(WaitForSingleObject(over, a_while_ms), static_cast<DWORD>(WAIT_TIMEOUT)) << "no byte yet";
    EXPECT_EQ(reader.request(), over) << "asked again, the same read";
    pipe.send("A\x1b");
    ASSERT_EQ(WaitForSingleObject(over, at_most_ms), static_cast<DWORD>(WAIT_OBJECT_0));
    const ReadOutcome first = reader.take();
    EXPECT_TRUE(first.done);
    EXPECT_EQ(first.got, 1u);
    EXPECT_EQ(first.byte, 'A');
    EXPECT_EQ(pipe.waiting(), 1u) << "the second byte is still the pipe's";

    ASSERT_EQ(WaitForSingleObject(reader.request(), at_most_ms), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(reader.take().byte, 27);
    EXPECT_EQ(pipe.waiting(), 0u);
}

// The end of input and a failed read each come as the read made them.
TEST(InputReader, HandsOverTheEndAndAFailureAsTheReadGaveThem) {
    const struct {
        const char* name;
        bool read_the_writing_end;  // a handle that cannot be read
        DWORD error;
    } cases[] = {
        {"the writing end closed", false, ERROR_BROKEN_PIPE},
        {"the writing end read", true, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe pipe;
        InputReader reader(c.read_the_writing_end ? pipe.write : pipe.read);
        const HANDLE over = reader.request();
        ASSERT_NE(over, nullptr);
        if (!c.read_the_writing_end) {
            EXPECT_EQ(WaitForSingleObject(over, a_while_ms), static_cast<DWORD>(WAIT_TIMEOUT));
            pipe.close_writer();
        }
        ASSERT_EQ(WaitForSingleObject(over, at_most_ms), static_cast<DWORD>(WAIT_OBJECT_0));
        const ReadOutcome outcome = reader.take();
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.error, c.error);
    }
}

// A reader ended while its read waits (a run ended by the console
// closed) leaves the bytes that come later to whoever reads next; one
// whose read never began, or is over, ends as well.
TEST(InputReader, EndedWhileItsReadWaitsItTakesNoByteThatComesLater) {
    for (const bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "a read waiting" : "no read asked for");
        Pipe pipe;
        {
            InputReader reader(pipe.read);
            if (waiting) {
                const HANDLE over = reader.request();
                ASSERT_NE(over, nullptr);
                EXPECT_EQ(WaitForSingleObject(over, a_while_ms), static_cast<DWORD>(WAIT_TIMEOUT));
            }
        }
        pipe.send("Z");
        Sleep(a_while_ms);
        ASSERT_EQ(pipe.waiting(), 1u) << "the byte was taken";
        char byte = 0;
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(pipe.read, &byte, 1, &got, nullptr));
        EXPECT_EQ(byte, 'Z');
    }
}

}  // namespace
}  // namespace linepattern
