/*
 * Tests the stateless readers of hwmon attributes: parsing a text as one integer, reading a file's
 * text by path, and the two combined. Anything unacceptable gives nullopt, so a caller cannot
 * mistake a bad file for a value of 0.
 */
#include "host/hwmon/attribute.h"

#include "tests/support/test_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using qmon::host::ParseIntegerAttribute;
using qmon::host::ReadAttribute;
using qmon::host::ReadIntegerAttribute;
using qmon::testing::TestDir;

TEST(HwmonAttribute, ParsesOneIntegerAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // One trailing newline and one sign are accepted; blanks, hex and trailing characters are not.
    // A number past the 64-bit range is refused, not clamped.
    const Case cases[] = {
        {"45000\n", 45000},
        {"-273150\n", -273150},
        {"+12", 12},
        {"0", 0},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt}, // one past the range
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"12a", std::nullopt},
        {" 12", std::nullopt},
        {"1 2", std::nullopt},
        {"0x1f", std::nullopt},
        {"N/A\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseIntegerAttribute(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(HwmonAttribute, ReadsOnePageOfARegularFileAndNothingElse) {
    TestDir dir;
    dir.Write("label", "Package id 0\n");
    dir.Write("page", std::string(qmon::host::kMaxAttributeBytes, 'x'));
    dir.Write("long", std::string(qmon::host::kMaxAttributeBytes + 1, 'x'));
    dir.Write("value", "-128000\n");
    // Must succeed, or the FIFO check below would pass merely because the path is missing.
    ASSERT_EQ(::mkfifo((dir.str() + "/fifo").c_str(), 0600), 0);

    EXPECT_EQ(ReadAttribute(dir.str() + "/label"), "Package id 0");
    // Exactly the limit is still read in full; one byte more is refused, not cut short.
    EXPECT_EQ(ReadAttribute(dir.str() + "/page")->size(), qmon::host::kMaxAttributeBytes);
    EXPECT_EQ(ReadAttribute(dir.str() + "/long"), std::nullopt);
    EXPECT_EQ(ReadAttribute(dir.str() + "/missing"), std::nullopt);
    // A FIFO without a writer would hang a plain open and read.
    EXPECT_EQ(ReadAttribute(dir.str() + "/fifo"), std::nullopt);
    EXPECT_EQ(ReadAttribute(dir.str()), std::nullopt);
    EXPECT_EQ(ReadIntegerAttribute(dir.str() + "/value"), -128000);
    EXPECT_EQ(ReadIntegerAttribute(dir.str() + "/label"), std::nullopt);
}

} // namespace
