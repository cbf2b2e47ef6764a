// SPDX-License-Identifier: MIT
#include "util/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace linepattern {
namespace {

TEST(Printable, EscapesWhatIsNotPrintableAndKeepsTheRest) {
    const struct {
        std::string name, shown;
    } cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"a b.vcd", "a b.vcd"},
        {"line\nbreak", "line\\nbreak"},
        {"\x1b[2Jclear", "\\e[2Jclear"},
        {"tab\there\r", "tab\\there\\r"},
        {"back\\slash", "back\\\\slash"},
        {"\x7f\x01", "\\x7F\\x01"},
        {"\xc3\xbc" "ber", "\xc3\xbc" "ber"},  // ü stays
        {"\xe2\x82\xac", "\xe2\x82\xac"},      // € stays
        {"\xc2\x9b" "2J", "\\xC2\\x9B2J"},     // U+009B, the C1 CSI
        {"\xff\xfe", "\\xFF\\xFE"},            // not UTF-8
        {"\xc0\x80", "\\xC0\\x80"},            // an overlong NUL
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},   // a surrogate
        {"\xe2\x82", "\\xE2\\x82"},            // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.name.c_str(), Backslash::doubled), c.shown) << c.shown;
}

// A Windows path is shown as written; what is not printable is escaped
// all the same.
TEST(Printable, BackslashesAsWrittenWhereTheySeparateAPathsParts) {
    EXPECT_EQ(printable("C:\\Users\\x.vcd", Backslash::as_written), "C:\\Users\\x.vcd");
    EXPECT_EQ(printable("C:\\a\nb", Backslash::as_written), "C:\\a\\nb");
}

TEST(Printable, AFormattedMessageIsNeverCut) {
    const std::string name(5000, 'n');
    const std::string line = formatted("trace %s: %s", name.c_str(), "No such file or directory");
    EXPECT_EQ(line, "trace " + name + ": No such file or directory");
}

}  // namespace
}  // namespace linepattern
