// SPDX-License-Identifier: MIT
#include "platform/windows/console_input.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "driver/stop_key.h"
#include "platform/windows/console_keys.h"

namespace linepattern {
namespace {

// Checks how console events become keystrokes, first with keystroke_of on single records, then
// with ConsoleInput over a scripted event source. The helpers build each INPUT_RECORD by hand, so
// no real console is needed. In the ConsoleInput tests, records placed in arriving move to queue
// at a poll, are seen by peek and leave by discard, while calls keeps the order of the requests. A
// test takes a keystroke only after keystroke_waiting has returned true.
INPUT_RECORD key(bool down, WORD virtual_key, WORD scan, char character, WORD repeats = 1) {
    INPUT_RECORD event{};
    event.EventType = KEY_EVENT;
    event.Event.KeyEvent.bKeyDown = down;
    event.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    event.Event.KeyEvent.wVirtualScanCode = scan;
    event.Event.KeyEvent.uChar.AsciiChar = character;
    event.Event.KeyEvent.wRepeatCount = repeats;
    return event;
}

// Replaces the whole control-key state, so a second call would drop the flags set by the first.
// The event is a copy, and the caller's record stays as it was.
INPUT_RECORD with_alt(INPUT_RECORD event, DWORD alt) {
    event.Event.KeyEvent.dwControlKeyState = alt;
    return event;
}

INPUT_RECORD other(WORD type) {
    INPUT_RECORD event{};
    event.EventType = type;
    return event;
}

TEST(ConsoleKeys, AKeyDownIsTheKeystrokeThePcKeyboardGives) {
    const struct {
        INPUT_RECORD event;
        bool keystroke;
        Keystroke expected;
    } cases[] = {
        {key(true, 'A', 30, 'a'), true, {'a', 30}},
        {key(true, VK_ESCAPE, 1, 0), true, {27, 1}},  // Wine gives Escape no character
        {key(true, VK_ESCAPE, 1, 27), true, {27, 1}},
        // Alt+Escape is the PC's extended key 0/1, no Escape, as a
        // terminal's ESC ESC is none on Linux.
        {with_alt(key(true, VK_ESCAPE, 1, 27), LEFT_ALT_PRESSED), true, {0, 1}},
        {with_alt(key(true, VK_ESCAPE, 1, 0), RIGHT_ALT_PRESSED), true, {0, 1}},
        {key(true, VK_F1, 59, 0), true, {0, 59}},
        {key(true, VK_UP, 72, 0), true, {0, 72}},
        {key(true, 'C', 46, 3), true, {3, 46}},  // Ctrl-C, with processed input off
        {key(false, 'A', 30, 'a'), false, {}},
        {key(true, VK_SHIFT, 42, 0), false, {}},
        {key(true, VK_CONTROL, 29, 0), false, {}},
        {key(true, VK_MENU, 56, 0), false, {}},
        {key(true, VK_CAPITAL, 58, 0), false, {}},
        {other(MOUSE_EVENT), false, {}},
        {other(WINDOW_BUFFER_SIZE_EVENT), false, {}},
        {other(FOCUS_EVENT), false, {}},
    };
    for (const auto& c : cases) {
        // Start from values that no row expects, so that returning true without filling in both
        // fields fails. After a false return, got is not looked at.
        Keystroke got{0xAA, 0xAA};
        EXPECT_EQ(keystroke_of(c.event, got), c.keystroke)
            << c.event.EventType << " " << c.event.Event.KeyEvent.wVirtualKeyCode;
        if (c.keystroke) {
            EXPECT_EQ(got.character, c.expected.character);
            EXPECT_EQ(got.scan, c.expected.scan);
        }
    }
}

// The console's events, scripted; it records what was asked of it.
class FakeEvents final : public ConsoleEvents {
public:
    void poll() override {
        calls.push_back("poll");
        // Under Wine, events reach the queue only while the program waits.
        while (!arriving.empty()) {
            queue.push_back(arriving.front());
            arriving.pop_front();
        }
    }
    bool peek(INPUT_RECORD& event, DWORD& error) override {
        calls.push_back("peek");
        // Tested before the queue, so the failure shows whether or not events are there.
        if (fail_peek) {
            error = ERROR_INVALID_HANDLE;
            return false;
        }
        // Error is left alone here: false with error unchanged means an empty queue, false with
        // error set means a failed peek.
        if (queue.empty()) return false;
        event = queue.front();
        return true;
    }
    // Needs a non-empty queue, since pop_front on an empty deque is undefined; call it only after
    // a peek returned true.
    DWORD discard() override {
        calls.push_back("read");
        queue.pop_front();
        return 0;
    }

    std::deque<INPUT_RECORD> arriving, queue;
    std::vector<std::string> calls;
    bool fail_peek = false;
};

TEST(ConsoleInput, PollsBeforeItPeeksAndNeverWaits) {
    FakeEvents events;
    ConsoleInput input(events);
    DWORD error = 0;
    EXPECT_FALSE(input.keystroke_waiting(error));
    // No "read" in the list: with nothing in the queue, nothing may be discarded.
    EXPECT_EQ(events.calls, (std::vector<std::string>{"poll", "peek"}));
    events.arriving.push_back(key(true, VK_ESCAPE, 1, 0));
    EXPECT_TRUE(input.keystroke_waiting(error)) << "delivered by the poll";
    EXPECT_EQ(error, 0u);
}

TEST(ConsoleInput, SkipsWhatIsNoKeystrokeAndGivesARepeatedKeyAsOftenAsItRepeats) {
    FakeEvents events;
    // Six records make four keystrokes: the Shift press, both key-ups and the mouse event give
    // none, A gives one, and Up with a repeat count of 3 gives three.
    events.arriving = {key(true, VK_SHIFT, 42, 0), key(true, 'A', 30, 'A'), key(false, 'A', 30, 'A'),
                       other(MOUSE_EVENT), key(true, VK_UP, 72, 0, 3), key(false, VK_UP, 72, 0)};
    ConsoleInput input(events);
    std::vector<std::pair<int, int>> taken;
    DWORD error = 0;
    // Ten passes for four keystrokes: the spare ones let the reader reach the final key-up, which
    // lies behind the last keystroke.
    for (int test = 0; test < 10; ++test) {
        if (!input.keystroke_waiting(error)) continue;
        EXPECT_TRUE(input.keystroke_waiting(error)) << "a waiting keystroke stays until taken";
        const Keystroke k = input.take_keystroke();
        taken.emplace_back(k.character, k.scan);
    }
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(taken, (std::vector<std::pair<int, int>>{{'A', 30}, {0, 72}, {0, 72}, {0, 72}}));
    EXPECT_TRUE(events.queue.empty()) << "key-ups and other events taken out";
}

TEST(ConsoleInput, AFailedReadIsReported) {
    FakeEvents events;
    events.fail_peek = true;
    ConsoleInput input(events);
    DWORD error = 0;
    EXPECT_FALSE(input.keystroke_waiting(error));
    // The false return alone could also mean that no key is waiting; only the error code tells the
    // two apart.
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
}  // namespace linepattern
