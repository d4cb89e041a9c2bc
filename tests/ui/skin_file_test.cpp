/*
 * Pins down the skin file format, from raw text up to fonts and decoded images. The table of cases
 * hands text to IniDocument::Parse and reads one value with Get. The fixture tests go through
 * IniFile, whose ParseVarList turns a line of semicolon-separated items into a WidgetEntry with
 * typed getters. Their BASE_DIR points into a temporary folder, so an image has to be written
 * there before the entry naming it is parsed.
 */
#include "ui/skin_file.h"

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "ui_test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qmon::ui {
namespace {

struct ValueCase {
    // Becomes part of the test name, so GoogleTest needs it to be unique and made of letters,
    // digits and underscores.
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected; // nullptr: an error whose text contains `error`
    const char* error = "";
};

class IniDialectTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(IniDialectTest, ReadsTheValue) {
    const ValueCase& c = GetParam();
    if (c.expected != nullptr) {
        const IniDocument document = IniDocument::Parse(c.text);
        EXPECT_EQ(document.Get(c.section, c.key), c.expected);
    } else {
        // Parse and Get share one try block, so a case passes whichever of the two throws, as long
        // as the message contains the expected text.
        try {
            IniDocument::Parse(c.text).Get(c.section, c.key);
            FAIL() << "no error";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
}

// Only the first semicolon of a line decides about a trailing comment. With a blank before it the
// rest is cut, so "anchor:1x2 ;img:a" yields "anchor:1x2"; without one the whole line stays, so
// "a:1;b:2 ;c:3" keeps its last item despite the later blank. An indented line continues the value
// above, joined by a newline with its indent removed. A reference ends at the "s" after the
// parenthesis, so "%(dir)sbar" is the value of dir followed by "bar". A key that refers to itself
// ends in the nesting error.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniDialectTest,
    ::testing::Values(
        ValueCase{"Colon", "[S]\nkey: value\n", "S", "key", "value"},
        ValueCase{"EqualsAndBlanks", "[S]\n  \nkey   =   value  \n", "S", "key", "value"},
        ValueCase{"KeyEndsAtFirstSeparator", "[S]\na=b:c\n", "S", "a", "b:c"},
        ValueCase{"KeysIgnoreCase", "[S]\nFSB_Gauge: x\n", "S", "fsb_GAUGE", "x"},
        ValueCase{"SectionsAreExact", "[Monitor]\nk: v\n", "monitor", "k", nullptr, "no section"},
        ValueCase{"CommentLines", "[S]\n# k: a\n; k: b\nk: c\n", "S", "k", "c"},
        ValueCase{"BlankThenSemicolonCuts", "[S]\nk: anchor:1x2 ;img:a\n", "S", "k", "anchor:1x2"},
        ValueCase{"SemicolonAfterItemKeeps", "[S]\nk: anchor:1x2;img:a\n", "S", "k",
                  "anchor:1x2;img:a"},
        ValueCase{"OnlyTheFirstSemicolonCounts", "[S]\nk: a:1;b:2 ;c:3\n", "S", "k",
                  "a:1;b:2 ;c:3"},
        ValueCase{"Continuation", "[S]\nk: a:1;\n   b:2\n", "S", "k", "a:1;\nb:2"},
        ValueCase{"Reference", "[S]\ndir: skins\\\npath: %(dir)sbar\n", "S", "path", "skins\\bar"},
        ValueCase{"ReferenceKeyIgnoresCase", "[S]\nDir: d\npath: %(DIR)s/x\n", "S", "path", "d/x"},
        ValueCase{"DoubledPercent", "[S]\nk: 100%%\n", "S", "k", "100%"},
        ValueCase{"DefaultSection", "[DEFAULT]\nbase: b/\n[S]\nk: %(base)sx\n", "S", "k", "b/x"},
        ValueCase{"SectionBeatsDefault", "[DEFAULT]\nk: d\n[S]\nk: s\n", "S", "k", "s"},
        ValueCase{"MissingKey", "[S]\nk: v\n", "S", "other", nullptr, "no key \"other\""},
        ValueCase{"MissingReference", "[S]\nk: %(nope)s\n", "S", "k", nullptr, "missing key"},
        ValueCase{"LonePercent", "[S]\nk: 5%\n", "S", "k", nullptr, "'%'"},
        ValueCase{"SelfReference", "[S]\nk: %(k)s\n", "S", "k", nullptr, "nested too deeply"},
        ValueCase{"EntryBeforeSection", "k: v\n", "S", "k", nullptr, "line 1"},
        ValueCase{"EntryWithoutSeparator", "[S]\njust words\n", "S", "k", nullptr, "line 2"}),
    [](const auto& test) { return std::string(test.param.name); });

// A skin folder with images written as PNG under the ".qmon" extension.
class SkinFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Paths are expected as plain concatenations such as Base() + "digits", so the slash has to be
    // part of the base.
    std::string Base() const { return dir.path().toStdString() + "/"; }
    void WriteImage(const std::string& relative, int width, int height) {
        const QString path = dir.filePath(QString::fromStdString(relative));
        // Saving does not create folders, and localized images live in a subfolder such as de_DE.
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(testing::SolidImage(width, height, Qt::red).save(path, "PNG"));
    }
    // Puts the entries into section S after BASE_DIR. The locale is fixed, so lookups do not
    // depend on the environment of the test run.
    IniFile Skin(const std::string& entries, int dbcs = 0) {
        return IniFile::FromText(dbcs, "[S]\nBASE_DIR: " + Base() + "\n" + entries, "de_DE");
    }

    QTemporaryDir dir;
};

TEST_F(SkinFileTest, CoordinatesRangesAndTexts) {
    IniFile skin = Skin("G: anchor:10x20;fontPos:(10x20, 30x40);range:0-110;orient:RtoL;"
                        "numType:\"FP1\"\n");
    WidgetEntry entry = skin.ParseVarList("S", "G");
    EXPECT_EQ(entry.GetPoint("anchor"), (Point{10, 20}));
    EXPECT_EQ(entry.GetPoints("fontPos"), (std::vector<Point>{{10, 20}, {30, 40}}));
    // A range shares the Point type: x holds the lower bound and y the upper one.
    EXPECT_EQ(entry.GetPoint("range"), (Point{0, 110}));
    EXPECT_EQ(entry.GetText("orient"), "RtoL");
    EXPECT_EQ(entry.GetText("numType"), "FP1");
    EXPECT_FALSE(entry.Has("img"));
    // An absent item can be probed with Has, but reading it throws.
    EXPECT_THROW(entry.GetPoint("barPos"), Error);
}

TEST_F(SkinFileTest, MalformedItemsAreErrors) {
    // A range splits at the dash, so a negative lower bound is rejected, as is a missing upper
    // one. ParseVarList itself throws, which means a bad item is reported even if no getter ever
    // asks for it.
    for (const char* bad :
         {"anchor:1020", "anchor:10xA", "range:-5-10", "anchor:1x2x3", "noColon", "range:0-"}) {
        IniFile skin = Skin(std::string("G: ") + bad + "\n");
        EXPECT_THROW(skin.ParseVarList("S", "G"), Error) << bad;
    }
}

TEST_F(SkinFileTest, ImagesAreFoundLocaleFirst) {
    // The widths identify the files: 4 is the general "both", 5 its localized version, whose
    // folder and file name both carry the locale. "plain" has no localized version, so the lookup
    // falls back to the base folder.
    WriteImage("plain.qmon", 3, 3);
    WriteImage("both.qmon", 4, 4);
    WriteImage("de_DE/de_DE_both.qmon", 5, 5);
    WriteImage("second.qmon", 6, 6);
    IniFile skin = Skin("B: img:(plain, both);altImg:None\nBAR: second, both\n");
    WidgetEntry entry = skin.ParseVarList("S", "B");
    const auto images = entry.GetImages("img");
    ASSERT_EQ(images.size(), 2u);
    // Read from the skin, not decoded until drawn.
    EXPECT_FALSE(images[0]->IsDecoded());
    EXPECT_EQ(images[0]->Image().width(), 3);
    EXPECT_EQ(images[1]->Image().width(), 5); // the localized picture wins
    // The word None keeps its place in the list as an entry without an image.
    EXPECT_FALSE(entry.GetImages("altImg")[0].has_value());
    const auto whole = skin.get_image("S", "BAR");
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].Image().width(), 6);
    // This lookup skips the locale, so it finds the picture 4 pixels wide although a localized one
    // exists.
    EXPECT_EQ(skin.FindPlainImage("S", "both").Image().width(), 4);
}

TEST_F(SkinFileTest, MissingOrUnreadableImageIsAnError) {
    const std::string garbage = dir.filePath("junk.qmon").toStdString();
    FILE* file = fopen(garbage.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("not an image", file);
    fclose(file);
    // One file does not exist and the other exists but holds no image. Both fail while the entry
    // is parsed, even though the pixels of a good image are decoded only later.
    IniFile skin = Skin("A: img:nothing\nB: img:junk\n");
    EXPECT_THROW(skin.ParseVarList("S", "A"), Error);
    EXPECT_THROW(skin.ParseVarList("S", "B"), Error);
}

TEST_F(SkinFileTest, ImagesAreOpenedByContent) {
    const QString path = dir.filePath("jpeg.qmon");
    // BMP data under the name "jpeg" and the suffix .qmon: only the content can tell the format.
    ASSERT_TRUE(testing::SolidImage(7, 2, Qt::blue).save(path, "BMP"));
    EXPECT_EQ(Skin("").FindImage("S", "jpeg").Image().width(), 7);
}

struct FontCase {
    const char* description;
    int dbcs;
    const char* expected;
};

TEST_F(SkinFileTest, FontSubstitutions) {
    // A nonzero dbcs drops bold and raises sizes 7 and 8 by one, so "Helvetica 8 bold" becomes
    // "Arial 9", while size 9 and italic stay. Helvetica is replaced with either setting, by
    // Verdana at size 7 and by Arial at size 8.
    const FontCase cases[] = {
        {"Helvetica 8 bold", 1, "Arial 9"},
        {"Helvetica 8 bold", 0, "Arial 8 bold"},
        {"Helvetica 7", 1, "Verdana 8"},
        {"Helvetica 7", 0, "Verdana 7"},
        {"Arial 7 bold", 1, "Arial 8"},
        {"Arial 7 bold", 0, "Arial 7 bold"},
        {"Tahoma 9 bold italic", 1, "Tahoma 9 italic"},
    };
    for (const FontCase& c : cases) {
        IniFile skin = Skin(std::string("F: ") + c.description + " - #FFFFFF \n", c.dbcs);
        const FontRecord font = skin.get_font("S", "F");
        EXPECT_EQ(font.type, c.expected) << c.description << " dbcs " << c.dbcs;
        EXPECT_EQ(font.color, "#FFFFFF");
    }
    // The first text lacks the " - " between font and color, the second has no blank between face
    // and size.
    EXPECT_THROW(Skin("F: Arial 8 #FFFFFF\n").get_font("S", "F"), Error);
    EXPECT_THROW(Skin("F: Arial-8 - #FFFFFF\n").get_font("S", "F"), Error);
}

TEST_F(SkinFileTest, FontsBitmapFontsAndSectionalSeries) {
    // The names in font:(F1, F2) are keys of the same section and are resolved when G is parsed.
    // The values of bmpFont and sectional only become path prefixes: no such files exist here, and
    // parsing still succeeds.
    IniFile skin = Skin("F1: Arial 8 - #FFFFFF\nF2: Arial 9 bold - #000000\n"
                        "G: font:(F1, F2);bmpFont:digits;sectional:(load, 10)\n");
    WidgetEntry entry = skin.ParseVarList("S", "G");
    const auto fonts = entry.GetFonts("font");
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[1].type, "Arial 9 bold");
    EXPECT_EQ(entry.GetText("bmpFont"), Base() + "digits");
    EXPECT_EQ(entry.GetSectional("sectional"), std::make_pair(Base() + "load", 10));
    EXPECT_THROW(Skin("G: font:NOFONT\n").ParseVarList("S", "G"), Error);
}

TEST_F(SkinFileTest, ReadsQmonCfgFromTheWorkingDirectoryWithTheUserLocale) {
    WriteImage("de_DE/de_DE_logo.qmon", 9, 2);
    WriteImage("logo.qmon", 3, 2);
    platform::WriteFileAtomically(dir.filePath("QMON.cfg").toStdString(),
                                  "[Monitor]\nBASE_DIR: " + Base() + "\nLOGO: logo\n");
    const QString previous = QDir::currentPath();
    const char* lang = std::getenv("LC_ALL");
    // Copied because the setenv call below may invalidate the pointer returned by getenv.
    const std::string savedLang = lang != nullptr ? lang : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Given neither path nor locale, the constructor reads QMON.cfg from the current directory and
    // takes de_DE from LC_ALL. Both must therefore be in place before this line.
    IniFile skin(0);
    // The directory and the variable are process-wide, so they are put back before the check and
    // later tests see the old state.
    QDir::setCurrent(previous);
    if (lang != nullptr) {
        setenv("LC_ALL", savedLang.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    // A width of 9 belongs to the localized logo; 3 would mean that the locale was not picked up.
    EXPECT_EQ(skin.get_image("Monitor", "LOGO").front().Image().width(), 9);
}

TEST_F(SkinFileTest, MissingFileReadsAsEmpty) {
    // Constructing from a missing file does not throw; the error comes with the first value asked
    // for.
    IniFile skin(0, dir.filePath("missing.cfg").toStdString(), "en_US");
    EXPECT_THROW(skin.Get("Monitor", "BASE_DIR"), Error);
}

} // namespace
} // namespace qmon::ui
