/*
 * Checks parsing and lookup of gettext MO catalogs, then their selection by locale. MakeMo builds
 * small catalogs in memory, which the tests parse directly, damage byte by byte or write to a
 * directory for InstallCatalog. The installed catalog is process-wide state that the _ lookup
 * reads, so each InstallCatalog call decides what the following lookups return.
 */
#include "platform/error.h"
#include "platform/message_catalog.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace qmon::platform {
namespace {

// Builds a little-endian MO file from (msgid, msgstr) pairs.
std::string MakeMo(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out;
    auto word = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>(v >> (8 * i)));
        }
    };
    const auto n = static_cast<std::uint32_t>(entries.size());
    // The header is seven 32-bit words, 28 bytes. Two tables follow with 8 bytes per entry, a
    // length and an offset, and then the strings. With one entry the tables start at 28 and 36 and
    // the text at 44.
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + 8 * n;
    std::uint32_t text = translations + 8 * n;
    word(0x950412de), word(0), word(n), word(originals), word(translations), word(0), word(0);
    std::string strings;
    // The first pass describes the msgids and the second the msgstrs. Strings are gathered in that
    // same order, which keeps the running text offset in step with their final place.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& e : entries) {
            const std::string& s = pass == 0 ? e.first : e.second;
            word(static_cast<std::uint32_t>(s.size()));
            word(text);
            // The terminating NUL takes up space but is not counted in the stored length.
            text += static_cast<std::uint32_t>(s.size()) + 1;
            strings += s;
            strings.push_back('\0');
        }
    }
    return out + strings;
}

TEST(MessageCatalogTest, TranslatesAndFallsBackToTheOriginal) {
    const auto catalog = MessageCatalog::Parse(MakeMo({{"", "header"}, {"Yes", "Ja"}, {"No", ""}}));
    EXPECT_EQ(catalog.Translate("Yes"), "Ja");
    EXPECT_EQ(catalog.Translate("No"), "No");       // empty translation
    EXPECT_EQ(catalog.Translate("Maybe"), "Maybe"); // no entry
    EXPECT_EQ(catalog.Translate(""), "");           // the header is no translation
}

TEST(MessageCatalogTest, MalformedFilesAreRejected) {
    const std::string good = MakeMo({{"a", "b"}});
    std::string bad_magic = good;
    bad_magic[0] = 0;
    std::string huge_count = good;
    // Byte 11 is the high byte of the little-endian entry count, so 1 becomes 0x7f000001, far more
    // entries than the data can hold.
    huge_count[11] = 0x7f;
    std::string bad_offset = good;
    bad_offset[28 + 4 + 3] = 0x40; // msgid offset far past the end
    std::string bad_length = good;
    bad_length[28 + 8 + 3] = 0x10; // msgstr length past the end
    // The 27-byte piece is one byte short of a header. Cutting three bytes from the 48 of the good
    // file leaves its tables whole but ends the text inside the strings they point to.
    for (const std::string& data : {std::string(), good.substr(0, 27), bad_magic, huge_count,
                                    bad_offset, bad_length, good.substr(0, good.size() - 3)}) {
        EXPECT_THROW(MessageCatalog::Parse(data), Error) << data.size();
    }
}

TEST(MessageCatalogTest, ReadsCatalogsCompiledByMsgfmt) {
    std::ifstream in(QMON_TEST_CATALOG_DIR "/de_DE/LC_MESSAGES/qmon.mo", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto catalog = MessageCatalog::Parse(data);
    EXPECT_EQ(catalog.Translate("Reboot Required"), "Neustart erforderlich");
    EXPECT_EQ(catalog.Translate("Untranslated"), "Untranslated");
    EXPECT_EQ(catalog.Translate("Fan"), "Lüfter");
}

TEST(MessageCatalogTest, InstallPicksLocaleThenLanguageAndMissingCatalogKeepsTexts) {
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(CatalogLocaleCandidates(), (std::vector<std::string>{"de_DE", "de"}));
    EXPECT_EQ(InstallCatalog("qmon", QMON_TEST_CATALOG_DIR), "de_DE");
    EXPECT_EQ(_("Reboot Required"), "Neustart erforderlich");

    // The language part alone is tried after the full name.
    const qmon::testing::TestDir dir;
    dir.Write("de/LC_MESSAGES/qmon.mo", MakeMo({{"Yes", "Ja"}}));
    ::setenv("LANGUAGE", "de_AT:fr", 1);
    // LANGUAGE takes precedence over LANG, which still names de_DE. No de_AT catalog exists in
    // this directory, so its language part is used.
    EXPECT_EQ(InstallCatalog("qmon", dir.str()), "de");
    EXPECT_EQ(_("Yes"), "Ja");

    ::setenv("LANGUAGE", "ja_JP", 1);
    // A failed install also drops the catalog installed before, so Yes is no longer translated to
    // Ja.
    EXPECT_EQ(InstallCatalog("qmon", dir.str()), "");
    EXPECT_EQ(_("Yes"), "Yes");
}

TEST(MessageCatalogTest, UnsafeLocaleNamesNeverReachThePath) {
    ::setenv("LANGUAGE", "../../etc:de_DE/../x", 1);
    ::setenv("LANG", "C", 1);
    // Names holding path separators are dropped whole instead of being trimmed to a usable part,
    // and C adds no candidate.
    EXPECT_TRUE(CatalogLocaleCandidates().empty());
}

} // namespace
} // namespace qmon::platform
