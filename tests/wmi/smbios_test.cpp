/*
 * Checks the SMBIOS table and entry point code in both directions: tables built from board facts
 * are parsed back and compared field by field, and hand-made byte strings cover layouts such as an
 * old, short structure. Accessors take a byte offset into a structure and give an empty optional
 * when the field or string is absent. Damaged input must shorten or empty the result, and an entry
 * point whose bytes do not add up must give no version.
 */
#include "platform/cimv2/smbios.h"

#include "sysroot_fixture.h"

#include <gtest/gtest.h>

namespace qmon::cimv2 {
namespace {

TEST(SmbiosTableTest, ReadsTheStructuresTheWriterBuilds) {
    const SysrootFacts facts = test::BoardFacts();
    const std::string table = BuildSmbiosTable(facts);
    const auto structures = ParseSmbiosTable(table);
    ASSERT_FALSE(structures.empty());
    EXPECT_EQ(structures.back().Type(), 127);

    const SmbiosStructure& bios = structures.front();
    EXPECT_EQ(bios.Type(), 0);
    EXPECT_EQ(bios.String(0x04), facts.biosVendor);
    EXPECT_EQ(bios.String(0x05), facts.biosVersion);
    EXPECT_EQ(bios.String(0x08), facts.biosDate);

    std::vector<const SmbiosStructure*> memory;
    for (const auto& s : structures) {
        if (s.Type() == 17) {
            memory.push_back(&s);
        }
    }
    ASSERT_EQ(memory.size(), facts.memory.size());
    EXPECT_EQ(memory[1]->Word(0x0C), 2048);
    EXPECT_EQ(memory[1]->Word(0x15), 667);
    EXPECT_EQ(memory[1]->String(0x10), "DIMM 2");
    EXPECT_EQ(memory[2]->Word(0x0C), 0) << "an empty slot has size 0";
    EXPECT_EQ(memory[2]->String(0x17), std::nullopt);
}

TEST(SmbiosTableTest, FieldsBeyondTheFormattedAreaAreAbsent) {
    // A type-17 structure of the oldest length (0x15): no speed word, no extended size.
    std::string s = {17, 0x15, 0x10, 0x00};
    s.resize(0x15, '\0');
    s[0x0C] = 0x00;
    s[0x0D] = 0x02; // 512 MB
    s[0x10] = 1;    // device locator: string 1
    s[0x11] = 3;    // bank locator: string 3, which does not exist
    // The explicit length keeps both NULs, one ending the string and one ending the set; a plain
    // literal would stop at the first.
    s += std::string("DIMM0\0\0", 7);
    const auto structures = ParseSmbiosTable(s);
    ASSERT_EQ(structures.size(), 1u);
    EXPECT_EQ(structures[0].Word(0x0C), 512);
    EXPECT_EQ(structures[0].Word(0x15), std::nullopt);
    EXPECT_EQ(structures[0].Dword(0x1C), std::nullopt);
    EXPECT_EQ(structures[0].String(0x10), "DIMM0");
    EXPECT_EQ(structures[0].String(0x11), std::nullopt);
    EXPECT_EQ(structures[0].Byte(0x15), std::nullopt);
}

TEST(SmbiosTableTest, MalformedTablesEndTheWalkWithoutReadingPastTheEnd) {
    const std::string table = BuildSmbiosTable(test::BoardFacts());
    const std::size_t complete = ParseSmbiosTable(table).size();
    std::size_t previous = 0;
    // Every truncation: a prefix of the structures, never more, growing with the length.
    for (std::size_t n = 0; n <= table.size(); ++n) {
        const std::string cut = table.substr(0, n); // own allocation: ASan sees over-reads
        const auto structures = ParseSmbiosTable(cut);
        EXPECT_GE(structures.size(), previous);
        EXPECT_LE(structures.size(), complete);
        previous = structures.size();
    }
    EXPECT_EQ(previous, complete);

    std::string shortLength = table;
    shortLength[1] = 3; // a length below the header
    EXPECT_TRUE(ParseSmbiosTable(shortLength).empty());

    std::string longLength = table;
    longLength[1] = static_cast<char>(0xFF); // runs past the table
    // The cut leaves 64 bytes, fewer than the claimed length of 255 whatever the size of the full
    // table.
    EXPECT_TRUE(ParseSmbiosTable(longLength.substr(0, 0x40)).empty());

    // A length of 4 is the bare header; the string area abc lacks the double NUL that ends a
    // structure.
    const std::string unterminated = {0, 4, 0, 0, 'a', 'b', 'c'};
    EXPECT_TRUE(ParseSmbiosTable(unterminated).empty());
}

TEST(SmbiosEntryPointTest, ReadsVersionsAndRejectsBadChecksums) {
    SysrootFacts facts;
    facts.smbiosMajor = 2;
    facts.smbiosMinor = 4;
    const std::string entry = BuildSmbiosEntryPoint(facts, 1234);
    const auto version = ParseSmbiosEntryPoint(entry);
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->major, 2);
    EXPECT_EQ(version->minor, 4);

    std::string bad = entry;
    // Flipping the lowest bit moves the byte sum by one, so it can no longer be 0 modulo 256.
    bad[22] ^= 1; // table length changed without the checksums
    EXPECT_FALSE(ParseSmbiosEntryPoint(bad).has_value());
    EXPECT_FALSE(ParseSmbiosEntryPoint(entry.substr(0, 30)).has_value());

    std::string v3(24, '\0');
    v3.replace(0, 5, "_SM3_");
    v3[6] = 24;
    v3[7] = 3;
    v3[8] = 2;
    unsigned sum = 0;
    for (char c : v3) {
        sum += static_cast<unsigned char>(c);
    }
    // Byte 5 is still 0 while summing, so it can be set to whatever brings the total to 0 modulo
    // 256: here the sum is 430, its low byte 174, and 256 - 174 = 82 makes 512.
    v3[5] = static_cast<char>(0x100 - (sum & 0xFF));
    const auto v3version = ParseSmbiosEntryPoint(v3);
    ASSERT_TRUE(v3version.has_value());
    EXPECT_EQ(v3version->major, 3);
    EXPECT_EQ(v3version->minor, 2);
}

} // namespace
} // namespace qmon::cimv2
