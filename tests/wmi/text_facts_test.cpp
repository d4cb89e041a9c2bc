/*
 * Feeds short literal texts in the formats of cpuinfo, meminfo, os-release and the mount table to
 * their parsers and compares the resulting maps and lists. Each text mixes good lines with broken
 * ones, so the checks on sizes and counts show that an unusable line is dropped without spoiling
 * its neighbours. ParseUnsigned is checked apart: it gives an empty optional unless the whole text
 * is a number in range.
 */
#include "platform/cimv2/text_facts.h"

#include <gtest/gtest.h>

namespace qmon::cimv2 {
namespace {

TEST(TextFactsTest, CpuInfoBlocksSplitAtBlankLinesAndRepeatedProcessorKeys) {
    const auto blocks = ParseCpuInfo("processor\t: 0\nmodel name\t: A CPU\ncpu MHz\t\t: 3200.000\n"
                                     "\n\nprocessor\t: 1\nmodel name\t: A CPU\n"
                                     "processor\t: 2\nno colon here\n : orphan value\n");
    // The doubled blank line adds no empty block, and the third block starts at the repeated
    // processor key alone.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].at("model name"), "A CPU");
    EXPECT_EQ(blocks[0].at("cpu MHz"), "3200.000");
    EXPECT_EQ(blocks[2].at("processor"), "2");
    EXPECT_EQ(blocks[2].size(), 1u);
}

TEST(TextFactsTest, MemInfoValuesInKiB) {
    const auto m = ParseMemInfo("MemTotal:        2059064 kB\nMemFree: 12\nHugePages_Total:   0\n"
                                "Broken: lots kB\n");
    EXPECT_EQ(m.at("MemTotal"), 2059064u);
    // The kB suffix may be missing; the number is taken as it stands.
    EXPECT_EQ(m.at("MemFree"), 12u);
    EXPECT_EQ(m.at("HugePages_Total"), 0u);
    EXPECT_EQ(m.count("Broken"), 0u);
}

TEST(TextFactsTest, OsReleaseUnquotesValues) {
    const auto r =
        ParseOsRelease("# comment\nNAME=\"Debian GNU/Linux\"\nID=debian\n"
                       "PRETTY_NAME='Single quoted'\nESCAPED=\"a \\\"b\\\" c\"\n=novalue\n");
    EXPECT_EQ(r.at("NAME"), "Debian GNU/Linux");
    EXPECT_EQ(r.at("ID"), "debian");
    EXPECT_EQ(r.at("PRETTY_NAME"), "Single quoted");
    EXPECT_EQ(r.at("ESCAPED"), "a \"b\" c");
    // The comment line and the line with an empty key leave no entry.
    EXPECT_EQ(r.size(), 4u);
}

TEST(TextFactsTest, MountsDecodeOctalEscapes) {
    const auto m = ParseMounts("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /media/my\\040disk vfat rw 0 0\n"
                               "short line\nproc /proc proc rw 0 0\n/dev/x /end\\04 ext4\n");
    // Three fields are enough, as in the last line; the two-field line is skipped.
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[1].mountPoint, "/media/my disk");
    EXPECT_EQ(m[2].device, "proc");
    EXPECT_EQ(m[3].mountPoint, "/end\\04") << "an incomplete escape stays as it is";
}

TEST(TextFactsTest, UnsignedNumbersMustBeWhole) {
    EXPECT_EQ(ParseUnsigned(" 42 "), 42u);
    EXPECT_EQ(ParseUnsigned("42x"), std::nullopt);
    EXPECT_EQ(ParseUnsigned("-1"), std::nullopt);
    EXPECT_EQ(ParseUnsigned(""), std::nullopt);
    EXPECT_EQ(ParseUnsigned("99999999999999999999999"), std::nullopt);
}

} // namespace
} // namespace qmon::cimv2
