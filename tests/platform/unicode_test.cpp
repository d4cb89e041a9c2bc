// The program's one UTF-8 / UTF-16 codec: malformed input under both policies.

#include "platform/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace qmon::platform {
namespace {

// Runs tables of encoded text through both directions of the codec. Each row stores only the
// replacing result. Whether its input is valid is derived by searching that result for U+FFFD, and
// this one flag sets what the rejecting calls must return. A row therefore cannot use a genuine
// U+FFFD as valid input.
constexpr char16_t R = 0xFFFD;

// One U+FFFD stands for each malformed byte, not each sequence: a E2 82 gives a, R, R. Some
// literals are split, as in "a\x80" "b", because a hex escape would take the following b as
// another digit.
TEST(Unicode, MalformedUtf8IsReplacedByteByByteOrRejected) {
    const struct {
        const char* name;
        std::string bytes;
        std::u16string replaced;
    } cases[] = {
        {"ASCII", "Ab", u"Ab"},
        {"two bytes", "\xC3\xA4", u"\u00E4"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"overlong NUL", "\xC0\x80", {R, R}},
        {"overlong slash", "\xE0\x80\xAF", {R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"stray continuation",
         "a\x80"
         "b",
         {u'a', R, u'b'}},
        {"truncated at the end", "a\xE2\x82", {u'a', R, R}},
        {"lead then ASCII",
         "\xE2"
         "A",
         {R, u'A'}},
        {"F8 and FF", "\xF8\xFF", {R, R}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToUtf16(c.bytes, Malformed::Replace), c.replaced);
        const bool valid = c.replaced.find(R) == std::u16string::npos;
        EXPECT_EQ(IsValidUtf8(c.bytes), valid);
        EXPECT_EQ(Utf8ToUtf16(c.bytes, Malformed::Reject).has_value(), valid);
        if (valid) {
            // Valid text survives the round trip unchanged.
            EXPECT_EQ(Utf16ToUtf8(c.replaced, Malformed::Reject), c.bytes);
        }
    }
}

// Two high surrogates in a row are two separate errors, so D83D D83D becomes EF BF BD twice.
TEST(Unicode, UnpairedSurrogatesAreReplacedOrRejected) {
    const struct {
        const char* name;
        std::u16string units;
        std::string replaced;
    } cases[] = {
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone high at the end", {u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},
        {"lone low",
         {char16_t(0xDE00), u'b'},
         "\xEF\xBF\xBD"
         "b"},
        {"two highs", {char16_t(0xD83D), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf16ToUtf8(c.units, Malformed::Replace), c.replaced);
        const bool valid = c.replaced.find("\xEF\xBF\xBD") == std::string::npos;
        EXPECT_EQ(Utf16ToUtf8(c.units, Malformed::Reject).has_value(), valid);
    }
}

TEST(Unicode, LittleEndianUnitsLeaveAnOddByteOut) {
    // The explicit length keeps the zero byte inside the string. 41 00 and AC 20 form U+0041 and
    // U+20AC; the fifth byte, 01, has no partner and yields no unit.
    EXPECT_EQ(Utf16LeUnits(std::string("A\0\xAC\x20\x01", 5)), u"A\u20AC");
    EXPECT_EQ(Utf16LeUnits(""), u"");
}

} // namespace
} // namespace qmon::platform
