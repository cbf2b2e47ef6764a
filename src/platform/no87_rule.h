// SPDX-License-Identifier: MIT
// The NO87 rule of the run-time support, for every platform: when an
// environment string begins with "NO87=", the rest of its value after
// leading blanks, if not empty, is written to standard output with CR LF
// before the first frame (and real arithmetic is done in software).
//
// Freestanding and header-only: the DOS build reads the environment
// block byte by byte outside its own segment, the Linux build reads a
// C string, so the rule takes any forward iterator over NUL-terminated
// text.
//
// It sits in src/platform itself, beside the platforms' folders rather
// than in one of them, because it is the one rule both the DOS platform
// (dos/main.cpp) and the hosted one (hosted/no87.cpp) apply: neither
// build reaches into the other's folder for it.
#pragma once

namespace linepattern {

inline constexpr char no87_prefix[] = "NO87=";

// Whether the entry at `text` begins with "NO87="; if so, `text` is
// moved past it, to the value.
template <class Text>
bool begins_with_no87(Text& text) {
    Text at = text;
    for (const char* expected = no87_prefix; *expected != '\0'; ++expected, ++at) {
        if (*at != *expected) return false;
    }
    text = at;
    return true;
}

// Where the message in a NO87 value begins: after the leading blanks. The
// message is empty when the character there is NUL.
template <class Text>
Text no87_message(Text value) {
    while (*value == ' ' || *value == '\t') ++value;
    return value;
}

}  // namespace linepattern
