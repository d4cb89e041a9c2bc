/*
 * Checks the text layer of the presets: how numbers are written and parsed, how the INI dialect is
 * read, changed and written back, and how missing factory presets are filled in from an installed
 * copy. Parsing turns text into ordered sections, Set changes a value in one of them and Serialize
 * produces the text again. The tests cover both directions and a round trip. The last two work on
 * real files in a temporary directory.
 */
#include "platform/error.h"
#include "tuning/preset_file.h"
#include "tuning/preset_numbers.h"

#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qmon::tuning {
namespace {

TEST(PresetNumbers, FormatsIntegersAndFractions) {
    EXPECT_EQ(FormatPresetInteger(-10), "-10");
    EXPECT_EQ(FormatPresetInteger(65), "65");
    const struct {
        // The table covers the awkward results: a whole number keeps one decimal, negative zero
        // loses its sign, and 23.994 * 5 / 9 comes out as 13.33 without binary noise. A third is
        // cut to twelve digits, and a large value does not switch to exponent form.
        double value;
        const char* text;
    } fractions[] = {
        {10.0, "10.0"},
        {13.33, "13.33"},
        {-6.67, "-6.67"},
        {-0.0, "0.0"},
        {23.994 * 5 / 9, "13.33"},
        {10.0 * 1.8, "18.0"},
        {2.5, "2.5"},
        {1.0 / 3, "0.333333333333"},
        {123456789012345.0, "123456789012345.0"},
    };
    for (const auto& c : fractions) {
        EXPECT_EQ(FormatPresetFraction(c.value), c.text) << c.value;
    }
}

TEST(PresetNumbers, ParsesStrictly) {
    EXPECT_EQ(ParsePresetInteger("-10", "x"), -10);
    EXPECT_EQ(ParsePresetInteger("+7", "x"), 7);
    EXPECT_DOUBLE_EQ(ParsePresetFraction("13.33", "x"), 13.33);
    EXPECT_DOUBLE_EQ(ParsePresetFraction("-6", "x"), -6.0);
    // An integer must use up the whole text, so "10.0" and "1e3" are refused although they have
    // whole values. The twenty nines overflow and are refused, not clamped.
    for (const char* bad : {"", "10.0", "1e3", "ten", "99999999999999999999", "- 1"}) {
        EXPECT_THROW(ParsePresetInteger(bad, "preset one.minoff"), Error) << bad;
    }
    // Infinity, NaN and hexadecimal are spellings that the C library's strtod accepts, so a strict
    // parser has to turn them away itself. 1e999 is well formed but too large for a double.
    for (const char* bad : {"", "inf", "nan", "0x10", "1.2.3", "12abc", "1e999"}) {
        EXPECT_THROW(ParsePresetFraction(bad, "preset one.temp1templow"), Error) << bad;
    }
    try {
        ParsePresetInteger("x", "preset two.bimode");
        FAIL();
    } catch (const Error& e) {
        // The second argument names the setting, and it must appear in the message so that a user
        // can find the bad entry.
        EXPECT_NE(e.Text().find("preset two.bimode"), std::string::npos);
    }
}

TEST(PresetNumbers, FloorDivisionRoundsDown) {
    // Integer division in C++ rounds toward zero and would give -19 for -99 / 5. FloorDiv goes
    // down to -20, while Truncate below does cut toward zero.
    EXPECT_EQ(FloorDiv(-99, 5), -20);
    EXPECT_EQ(FloorDiv(-18 * 5, 9), -10);
    EXPECT_EQ(FloorDiv(15, 9), 1);
    EXPECT_EQ(FloorDiv(-1, 9), -1);
    EXPECT_EQ(Truncate(-6.9), -6);
    EXPECT_EQ(Truncate(72.99), 72);
}

TEST(PresetFile, ReadsTheDialect) {
    const PresetFile file = PresetFile::Parse("\xEF\xBB\xBF# comment\r\n"
                                              "; another\n"
                                              "[preset one]\r\n"
                                              "  FsbMode = +5.0%  \n"
                                              "pcimode: 33 MHz\n"
                                              "key=a=b\n"
                                              "empty =\n"
                                              "   # indented comment\n"
                                              "[Preset Two]\n"
                                              "bimode = 1\n"
                                              "[preset one]\n"
                                              "fsbmode = Default\n");
    // The second [preset one] header reopens the first section instead of adding a third.
    ASSERT_EQ(file.Sections().size(), 2u);
    // Keys are matched without regard to case.
    EXPECT_EQ(file.Get("preset one", "FSBMODE"), "Default"); // later value wins
    EXPECT_EQ(file.Get("preset one", "pcimode"), "33 MHz");
    // Only the first separator splits the line, so a value may contain an equals sign.
    EXPECT_EQ(file.Get("preset one", "key"), "a=b");
    EXPECT_EQ(file.Get("preset one", "empty"), "");
    EXPECT_EQ(file.Get("preset two", "bimode"), std::nullopt); // section names keep their case
    EXPECT_EQ(file.Get("Preset Two", "bimode"), "1");

    const auto config = file.ToConfig();
    // The flat form joins section and key with a dot and lowers the case of both. "Preset Two" is
    // therefore found as "preset two" here, although Get needs the exact section name.
    EXPECT_EQ(config.at("preset one.fsbmode"), "Default");
    EXPECT_EQ(config.at("preset two.bimode"), "1");
}

TEST(PresetFile, RejectsMalformedLinesNamingThem) {
    using namespace std::string_literals;
    const struct {
        // Has to be a std::string, and the last case needs the s suffix: as a plain C string it
        // would end at the NUL byte, and the parser would never see that byte.
        std::string text;
        const char* fragment;
    } cases[] = {
        {"key = 1\n", "line 1: a key comes before the first section"},
        {"[a]\njust words\n", "line 2: expected 'key = value'"},
        {"[a\n", "line 1: a section header must end with ']'"},
        {"[]\n", "line 1: the section name is empty"},
        {"[a]\n = 3\n", "line 2: the key is empty"},
        {"[a]\nk = x\ry\n", "line 2: it contains a carriage return"},
        {"[a]b]\n", "line 1: the section name holds ']'"},
        {"[a]\nk = \0\n"s, "line 2: it contains a NUL byte"},
    };
    for (const auto& c : cases) {
        try {
            PresetFile::Parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Error& e) {
            EXPECT_NE(e.Text().find(c.fragment), std::string::npos) << e.Text();
        }
    }
    // One byte over the limit. The content is a single comment, which would otherwise be accepted,
    // so the size alone causes the refusal.
    EXPECT_THROW(PresetFile::Parse(std::string(kMaxPresetFileSize + 1, '#')), Error);
}

TEST(PresetFile, WritesLowerCaseKeysInOrderAndRoundTrips) {
    PresetFile file = PresetFile::Parse("[preset one]\nMinOff: 1\n# gone\n[preset two]\nx = y\n");
    file.Set("preset one", "TEMP1TEMPLOW", "-10");
    file.Set("preset one", "minoff", "0");
    // An existing key keeps its place and a new one goes to the end of its section. Comments are
    // dropped, and the colon form becomes an equals sign.
    EXPECT_EQ(file.Serialize(), "[preset one]\nminoff = 0\ntemp1templow = -10\n\n"
                                "[preset two]\nx = y\n\n");
    EXPECT_EQ(PresetFile::Parse(file.Serialize()), file);
}

TEST(PresetFile, RefusesWhatWouldBreakTheFile) {
    PresetFile file = PresetFile::Parse("[preset one]\n");
    EXPECT_THROW(file.Set("preset four", "bimode", "1"), Error);
    // Set accepts this value. The line break is caught by Serialize, which would otherwise produce
    // an extra section header.
    file.Set("preset one", "pciemode", "x\n[preset two]");
    EXPECT_THROW(file.Serialize(), Error);
}

TEST(PresetFile, MissingFileReadsEmpty) {
    EXPECT_TRUE(PresetFile::ReadOrEmpty("/nonexistent/dir/QMON.ini").Sections().empty());
}

TEST(PresetFileProblem, NamesThePathOfAFileThatCannotServe) {
    const testing::TestDir dir;
    dir.Write("empty.ini", "");
    dir.Write("comments.ini", "# nothing but a note\n");
    dir.Write("good.ini", "[preset one]\nbimode = 0\n");
    std::filesystem::create_directories(dir.path() / "folder.ini");
    for (const char* name : {"missing.ini", "empty.ini", "comments.ini", "folder.ini"}) {
        const std::string path = (dir.path() / name).string();
        const auto problem = PresetFileProblem(path);
        // Must hold before the pointer access below, since a usable file gives an empty result.
        ASSERT_TRUE(problem) << name;
        EXPECT_NE(problem->find(path), std::string::npos) << *problem;
    }
    EXPECT_FALSE(PresetFileProblem((dir.path() / "good.ini").string()));
}

TEST(ReadWithFactoryPresets, TakesOnlyTheMissingFactoryPresetsFromTheInstalledCopy) {
    const testing::TestDir dir;
    const std::string installed = (dir.path() / "installed.ini").string();
    std::filesystem::copy_file(QMON_SHIPPED_PRESET_FILE, installed);
    const PresetFile shipped = PresetFile::ReadOrEmpty(installed);
    // The user's file holds a preset of their own and a changed "preset high".
    dir.Write("user.ini", "[preset one]\nbimode = 1\n[preset high]\nbimode = 1\n");
    struct Case {
        const char* name;
        std::vector<std::string> sections; // in order
    };
    const Case cases[] = {
        {"user.ini", {"preset one", "preset high", "preset low", "preset medium"}},
        {"missing.ini", {"preset low", "preset medium", "preset high"}},
    };
    for (const Case& c : cases) {
        const PresetFile file = ReadWithFactoryPresets((dir.path() / c.name).string(), installed);
        // Collected in file order: the user's sections come first, and the missing factory presets
        // follow in their own order.
        std::vector<std::string> names;
        for (const auto& section : file.Sections()) {
            names.push_back(section.name);
        }
        EXPECT_EQ(names, c.sections) << c.name;
        // A factory preset taken from the installed copy is taken whole.
        for (const auto& section : shipped.Sections()) {
            if (section.name == "preset low") {
                // Without this an empty section would let the loop below pass without comparing
                // anything.
                ASSERT_FALSE(section.entries.empty());
                for (const auto& [key, value] : section.entries) {
                    EXPECT_EQ(file.Get("preset low", key), value) << c.name << ": " << key;
                }
            }
        }
    }
    // The user's own version of a factory preset is kept.
    const PresetFile user = ReadWithFactoryPresets((dir.path() / "user.ini").string(), installed);
    EXPECT_EQ(user.Get("preset high", "bimode"), "1");
    // Filling in works by whole sections and not by keys. The user's "preset high" stays without
    // this key even though the section itself is a factory name.
    EXPECT_EQ(user.Get("preset high", "fsbmodenumeric"), std::nullopt);
}

} // namespace
} // namespace qmon::tuning
