// SPDX-License-Identifier: MIT
#include "platform/linux/terminal/terminal_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "driver/stop_key.h"
#include "platform/linux/terminal/keyboard.h"

namespace linepattern {
namespace {

KeyDecoding decode(const std::string& bytes) {
    return decode_terminal_key(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The driver's stop test with one keystroke waiting, on the keyboard.
struct OneKeystroke {
    Keystroke key;
    bool taken = false;
    bool keystroke_waiting() { return !taken; }
    Keystroke take_keystroke() {
        taken = true;
        return key;
    }
    InputByte read_input_byte() { return InputByte{true, 0}; }
    std::uint16_t device_info(int) { return 0x83; }
    void switch_off_break_checking() {}
    [[noreturn]] void end_program(int) { std::abort(); }
};

// The key string the driver's read_key makes of a decoded keystroke.
KeyString key_string_of(Keystroke key) {
    OneKeystroke keyboard{key};
    input_redirected = false;
    return read_key(keyboard);
}

constexpr std::uint8_t unknown = unknown_key_scan;

TEST(TerminalKeys, DecodesEachFormOfEachKey) {
    const struct {
        std::string bytes;
        std::uint8_t character, scan;
        std::size_t consumed;
    } cases[] = {
        {"\x1b", 27, 1, 1},
        {"a", 'a', 0, 1},
        {"\x03", 3, 0, 1},  // Ctrl-C, as a character
        {std::string(1, '\0'), 0, 3, 1},
        {"\x7f", 0x7F, 0, 1},
        // Cursor keys: normal, application mode.
        {"\x1b[A", 0, 72, 3}, {"\x1b[B", 0, 80, 3}, {"\x1b[C", 0, 77, 3}, {"\x1b[D", 0, 75, 3},
        {"\x1bOA", 0, 72, 3}, {"\x1bOB", 0, 80, 3}, {"\x1bOC", 0, 77, 3}, {"\x1bOD", 0, 75, 3},
        // Home and End: xterm, application mode, VT220/console, rxvt.
        {"\x1b[H", 0, 71, 3}, {"\x1bOH", 0, 71, 3}, {"\x1b[1~", 0, 71, 4}, {"\x1b[7~", 0, 71, 4},
        {"\x1b[F", 0, 79, 3}, {"\x1bOF", 0, 79, 3}, {"\x1b[4~", 0, 79, 4}, {"\x1b[8~", 0, 79, 4},
        {"\x1b[2~", 0, 82, 4}, {"\x1b[3~", 0, 83, 4}, {"\x1b[5~", 0, 73, 4}, {"\x1b[6~", 0, 81, 4},
        // Function keys: xterm, VT220, the Linux console.
        {"\x1bOP", 0, 59, 3}, {"\x1b[11~", 0, 59, 5}, {"\x1b[[A", 0, 59, 4},
        {"\x1bOQ", 0, 60, 3}, {"\x1b[12~", 0, 60, 5}, {"\x1b[[B", 0, 60, 4},
        {"\x1bOR", 0, 61, 3}, {"\x1b[13~", 0, 61, 5}, {"\x1b[[C", 0, 61, 4},
        {"\x1bOS", 0, 62, 3}, {"\x1b[14~", 0, 62, 5}, {"\x1b[[D", 0, 62, 4},
        {"\x1b[15~", 0, 63, 5}, {"\x1b[[E", 0, 63, 4},
        {"\x1b[17~", 0, 64, 5}, {"\x1b[18~", 0, 65, 5}, {"\x1b[19~", 0, 66, 5},
        {"\x1b[20~", 0, 67, 5}, {"\x1b[21~", 0, 68, 5}, {"\x1b[23~", 0, 133, 5},
        {"\x1b[24~", 0, 134, 5},
        // Other sequences: unknown keys, taken whole.
        {"\x1b[1;5A", 0, unknown, 6}, {"\x1b[200~", 0, unknown, 6}, {"\x1bOp", 0, unknown, 3},
        {"\x1b[?1;2c", 0, unknown, 7}, {"\x1b[Z", 0, unknown, 3}, {"\x1b[[Z", 0, unknown, 4},
        // Alt and a key.
        {"\x1b" "a", 0, unknown, 2}, {"\x1b\x1b", 0, unknown, 2}, {"\x1b\x1b[A", 0, unknown, 4},
        {"\x1b\x1bOP", 0, unknown, 4}, {"\x1b\xc3\xa9", 0, unknown, 3}, {"\x1b\x03", 0, unknown, 2},
        // UTF-8: one keystroke per character; a stray byte is one of its own.
        {"\xc3\xa9", 0xC3, 0, 2}, {"\xe2\x82\xac", 0xE2, 0, 3}, {"\xf0\x9f\x98\x80", 0xF0, 0, 4},
        {"\xc3" "A", 0xC3, 0, 1}, {"\x80", 0x80, 0, 1}, {"\xff", 0xFF, 0, 1},
        // Only the first key is taken.
        {"\x1b[Aq", 0, 72, 3}, {"ab", 'a', 0, 1}, {"\x1b\x1b\x1b", 0, unknown, 2},
        // A byte that cannot continue a sequence ends it and is not swallowed.
        {"\x1b[1\x1b", 0, unknown, 3}, {"\x1b[\x1b", 0, unknown, 2}, {"\x1b[[\x1b", 0, unknown, 3},
        {"\x1bO\x1b", 0, unknown, 2},
        {"\x1b[" + std::string(40, '1'), 0, unknown, 32},  // cut off at 32 bytes
    };
    for (const auto& c : cases) {
        const KeyDecoding got = decode(c.bytes);
        ASSERT_TRUE(got.complete) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(got.key.character, c.character) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(got.key.scan, c.scan) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(got.consumed, c.consumed) << ::testing::PrintToString(c.bytes);
    }
}

TEST(TerminalKeys, WaitsForTheRestOfAKeyCutShort) {
    for (const std::string bytes : {"\x1b[", "\x1b[1", "\x1b[1;", "\x1b[15", "\x1bO", "\x1b[[",
                                    "\xc3", "\xe2\x82", "\xf0\x9f\x98", "\x1b\xc3", "\x1b\x1b[",
                                    "\x1b\x1bO", "\x1b[?1;2"}) {
        EXPECT_FALSE(decode(bytes).complete) << ::testing::PrintToString(bytes);
    }
}

// The stop test's view of the keys: F1 and Up as two-character strings,
// Escape only from a lone ESC, and Alt-Esc never.
TEST(TerminalKeys, OnlyALoneEscGivesTheEscapeString) {
    EXPECT_EQ(key_string_of(decode("\x1b").key), escape_string);
    EXPECT_EQ(key_string_of(decode("\x1bOP").key), (KeyString{2, {0, 59}}));
    EXPECT_EQ(key_string_of(decode("\x1b[A").key), (KeyString{2, {0, 72}}));
    EXPECT_EQ(key_string_of(decode("\x1b\x1b").key), KeyString{});
    EXPECT_EQ(key_string_of(decode("\x1b[1;5A").key), KeyString{});
    EXPECT_EQ(key_string_of(decode("\x03").key), (KeyString{1, {3, 0}}));
}

std::string random_stream(std::mt19937& random) {
    static const std::string pieces[] = {
        "\x1b", "\x1b", "\x1b", "[", "[", "O", "1", "5", ";", "~", "A", "P", "a", "\x03",
        "\xc3", "\xa9", "\xe2", "\x82", "\x80", "\xff", std::string(1, '\0'), "?", " ", "\x7f",
    };
    std::uniform_int_distribution<std::size_t> length(1, 24);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> any_byte(0, 255);
    std::string stream;
    for (std::size_t n = length(random); n > 0; --n) {
        stream += random() % 8 == 0 ? std::string(1, static_cast<char>(any_byte(random)))
                                    : pieces[piece(random)];
    }
    return stream;
}

// Over many random streams: every decoding takes one key of at least one
// byte, and the Escape string comes from nothing but an ESC with nothing
// after it among the bytes at hand.
TEST(TerminalKeys, RandomStreamsGiveEscapeOnlyFromALoneEsc) {
    std::mt19937 random(20261222);
    for (int round = 0; round < 50'000; ++round) {
        const std::string stream = random_stream(random);
        std::size_t at = 0;
        while (at < stream.size()) {
            const std::string rest = stream.substr(at);
            const KeyDecoding got = decode(rest);
            if (!got.complete) {
                ASSERT_LT(rest.size(), longest_key_sequence) << "only a short tail can be cut short";
                break;
            }
            ASSERT_GE(got.consumed, 1u);
            ASSERT_LE(got.consumed, rest.size());
            const bool lone_esc = rest == "\x1b";
            ASSERT_EQ(key_string_of(got.key) == escape_string, lone_esc)
                << ::testing::PrintToString(stream) << " at " << at;
            at += got.consumed;
        }
    }
}

// The keyboard reader over a pipe: never waits for a byte, takes one key
// per call, and gives the same keys as decoding the stream whole.
TEST(Keyboard, ReadsKeysWithoutEverWaiting) {
    std::mt19937 random(7);
    for (int round = 0; round < 2'000; ++round) {
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        std::string stream = random_stream(random);
        if (stream.back() == '\x1b') stream += 'z';  // a lone ESC at the end is Escape either way
        ASSERT_EQ(write(ends[1], stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));

        std::vector<std::pair<int, int>> expected;
        for (std::size_t at = 0; at < stream.size();) {
            const KeyDecoding got = decode(stream.substr(at));
            if (!got.complete) break;
            expected.emplace_back(got.key.character, got.key.scan);
            at += got.consumed;
        }

        Keyboard keyboard(ends[0]);
        std::vector<std::pair<int, int>> taken;
        int error = 0;
        // The writing end stays open: a read that waited would hang here.
        for (int calls = 0; calls < 200 && keyboard.keystroke_waiting(error); ++calls) {
            const Keystroke key = keyboard.take_keystroke();
            taken.emplace_back(key.character, key.scan);
        }
        EXPECT_EQ(error, 0);
        EXPECT_EQ(taken, expected) << ::testing::PrintToString(stream);
        close(ends[0]);
        close(ends[1]);
    }
}

}  // namespace
}  // namespace linepattern
