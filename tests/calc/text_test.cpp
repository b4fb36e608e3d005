/*
 * Converts text between UTF-8, UTF-16 and UTF-32 and back, checking that well-formed text returns
 * unchanged and that what cannot be a Unicode character becomes U+FFFD while its neighbours
 * survive.
 */
#include "calc/text.h"

#include <gtest/gtest.h>

#include <string>

using namespace voltrane;

namespace {

struct Utf8Case {
    const char *name;
    std::string bytes;
    std::u32string decoded;
};

// Malformed input never stops the conversion: each broken piece is one U+FFFD
// and the text after it survives.
TEST(TextTest, Utf8DecodesWellFormedAndReplacesBrokenSequences)
{
    // Some literals are split in two because a hex escape swallows every hex digit after it:
    // "\x802" would be one escape, not a byte and the digit 2.
    const Utf8Case cases[] = {
        {"ascii", "12,5", U"12,5"},
        {"cyrillic and arabic", "\xD0\xBC\xD0\xBC\xD9\xAB", U"мм\u066B"},
        {"four bytes", "\xF0\x9F\x94\x8C", U"\U0001F50C"},
        {"stray continuation byte", "1\x80" "2", U"1\uFFFD2"},
        {"cut sequence at the end", "5\xD0", U"5\uFFFD"},
        {"cut sequence before ASCII", "\xE2\x82" "7", U"\uFFFD7"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", U"\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
        {"invalid lead byte", "\xFF" "9", U"\uFFFD9"},
        {"NUL kept", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const Utf8Case &c : cases)
        EXPECT_EQ(fromUtf8(c.bytes), c.decoded) << c.name;
}

TEST(TextTest, RoundTripsEveryPlane)
{
    const std::u32string text = U"0,5 Ом \u066B \uFFFD \U0001F50C \U0010FFFF";
    EXPECT_EQ(fromUtf8(toUtf8(text)), text);
    EXPECT_EQ(fromUtf16(toUtf16(text)), text);
    // U+1F50C less 0x10000 is 0xF50C: the upper ten bits 0x3D give D83D, the lower ten 0x10C give
    // DD0C.
    EXPECT_EQ(toUtf16(U"\U0001F50C"), u"\xD83D\xDD0C");
}

TEST(TextTest, NonScalarValuesBecomeReplacementCharacters)
{
    const std::u32string bad = {U'1', 0xD800, U'2', 0x110000};
    EXPECT_EQ(toUtf8(bad), "1\xEF\xBF\xBD" "2\xEF\xBF\xBD");
    EXPECT_EQ(toUtf16(bad), u"1\uFFFD2\uFFFD");
    // A low surrogate before a high one is no pair, so each unit is replaced separately.
    const std::u16string lone = {u'a', 0xDC00, 0xD800};
    EXPECT_EQ(fromUtf16(lone), U"a\uFFFD\uFFFD");
}

}  // namespace
