// The forms qmon-sensors prints: names that are not UTF-8 are mended byte by byte, and a
// line stays one line whatever a name holds.

#include "host/cli/reading_format.h"

#include <gtest/gtest.h>

namespace {

using qmon::host::BoardReading;
using qmon::host::ReadingKind;

// One of these is expected for each bad byte, not for each bad sequence, so the two bytes of the
// overlong slash give two of them.
const std::string kFffd = "\xef\xbf\xbd";

TEST(ReadingFormat, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows: without the split, the b after \xff would become part of the number. The NUL case
    // passes its length, since a string built from a bare literal ends at the first NUL.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9 \xf0\x9f\x8c\xa1", "caf\xc3\xa9 \xf0\x9f\x8c\xa1"},
        {"a\xff"
         "b",
         "a" + kFffd + "b"},
        {"\xc0\xaf", kFffd + kFffd},                         // overlong '/'
        {"\xe0\x80\xaf", kFffd + kFffd + kFffd},             // overlong, three bytes
        {"\xed\xa0\x80", kFffd + kFffd + kFffd},             // a surrogate
        {"\xf4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd}, // above U+10FFFF
        {"end\xe2\x82", "end" + kFffd + kFffd},              // cut short at the end
        {"\xe2\x82"
         "x",
         kFffd + kFffd + "x"},
        {std::string("nul\0in", 6), std::string("nul\0in", 6)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qmon::host::ValidUtf8(c.in), c.out) << ::testing::PrintToString(c.in);
    }
}

TEST(ReadingFormat, ControlCharactersNeitherBreakALineNorTheJson) {
    const std::vector<BoardReading> readings = {
        {"chip\n2", std::string("a\x01\tb\x7f\"\\", 7), ReadingKind::kVoltage, 1.5, std::nullopt},
        {"c", "fan", ReadingKind::kFan, std::nullopt, std::nullopt},
        {"c", "t", ReadingKind::kTemperature, 41.25, "processor"},
    };
    // In the text form these control characters become question marks, while quotes and
    // backslashes stay as they are. A missing value still shows its unit, and 41.25, a tie that
    // binary holds exactly, rounds to the even digit, 41.2.
    EXPECT_EQ(qmon::host::FormatLines(readings), "chip?2/a??b?\"\\: 1.500 V\n"
                                                 "c/fan: -- rpm\n"
                                                 "c/t: 41.2 \xc2\xb0"
                                                 "C\n");
    // JSON keeps what the text form loses: control characters are escaped, 41.25 is not rounded,
    // and a missing value or zone becomes null.
    EXPECT_EQ(qmon::host::FormatJson(readings),
              "[\n"
              "  {\"chip\": \"chip\\n2\", \"label\": \"a\\u0001\\tb\\u007f\\\"\\\\\", \"kind\": "
              "\"voltage\", \"value\": 1.5, \"unit\": \"V\", \"zone\": null},\n"
              "  {\"chip\": \"c\", \"label\": \"fan\", \"kind\": \"fan\", \"value\": null, "
              "\"unit\": \"rpm\", \"zone\": null},\n"
              "  {\"chip\": \"c\", \"label\": \"t\", \"kind\": \"temperature\", \"value\": 41.25, "
              "\"unit\": \"\xc2\xb0"
              "C\", \"zone\": \"processor\"}\n"
              "]\n");
    EXPECT_EQ(qmon::host::FormatJson({}), "[]\n");
}

} // namespace
