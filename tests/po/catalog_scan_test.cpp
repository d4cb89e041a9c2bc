// The scanner that finds marked texts in C++ source, and the .po reader.

#include "platform/error.h"
#include "po/tools/catalog_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmon::po {
namespace {

// Feeds short C++ snippets to the scanner and short .po texts to the reader, and compares what
// comes back. The table test goes through this helper, which keeps only the text of each find in
// source order, while the line test reads the scanner's result directly. Input that is cut off or
// malformed must end in Error rather than in a partial result.
std::vector<std::string> Texts(std::string_view source) {
    std::vector<std::string> out;
    for (const auto& t : ScanMarkedTexts(source)) {
        out.push_back(t.text);
    }
    return out;
}

TEST(ScanMarkedTexts, FindsLiteralsInTheirFormsAndSkipsTheRest) {
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> texts;
    };
    // Delimiter x lets a snippet contain a parenthesis followed by a quote, which would end a
    // plain raw string. Escapes reach the scanner undecoded in the raw snippets: \x41\101 is one
    // hex and one octal escape, both giving A. An empty list means that nothing may be found.
    const Case cases[] = {
        {"plain", R"x(auto s = _("Locked");)x", {"Locked"}},
        {"qualified", R"x(qmon::_("Celsius"); ::_("Fahrenheit");)x", {"Celsius", "Fahrenheit"}},
        {"escapes",
         R"x(_("Low Temp:\nnext \"q\" \\ \x41\101");)x",
         {"Low Temp:\nnext \"q\" \\ AA"}},
        {"adjacent over lines",
         "Show(qmon::_(\"Another instance of Orvane(R) Halvoria is already \"\n"
         "              \"running. Click OK to exit.\"));",
         {"Another instance of Orvane(R) Halvoria is already running. Click OK to exit."}},
        {"comment between pieces", "_(\"a\" /* joined */ \"b\" // here\n \"c\")", {"abc"}},
        {"space before parenthesis", "_ ( \"x\" )", {"x"}},
        {"not a literal", "_(text); _(std::string(\"y\"));", {}},
        {"inside comments", "// _(\"no\")\n/* _(\"no\") */ _(\"yes\")", {"yes"}},
        {"inside other literals", R"x(Log("_(\"no\")"); _("yes");)x", {"yes"}},
        {"other identifiers", R"x(my_("no"); x_("no"); _x("no"); tr("no");)x", {}},
        {"character literals", "if (c == '\"' || c == u'/' || c == '\\'') _(\"ok\");", {"ok"}},
        {"digit separator", "int n = 1'000; _(\"ok\");", {"ok"}},
        {"raw string", "_(R\"(two\nlines)\")", {"two\nlines"}},
        {"prefixed", "_(u8\"Größe\")", {"Größe"}},
        {"universal character names",
         R"x(_("20 \u00B0C \U0001F600");)x",
         {"20 \u00B0C \U0001F600"}},
        {"escapes in literals that are not marked", R"x(f("\u00B0F"); _("ok");)x", {"ok"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Texts(c.source), c.texts) << c.name;
    }
}

TEST(ScanMarkedTexts, ReportsTheLineOfTheFirstLiteral) {
    const auto found = ScanMarkedTexts("\n\nfoo(\n  _(\n \"a\"\n \"b\"));");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, 5);
}

TEST(ScanMarkedTexts, RejectsUnterminatedInput) {
    EXPECT_THROW(ScanMarkedTexts("_(\"open"), Error);
    EXPECT_THROW(ScanMarkedTexts("/* open"), Error);
    EXPECT_THROW(ScanMarkedTexts("_(R\"x(never closed"), Error);
    EXPECT_THROW(ScanMarkedTexts(R"x(_("\u00B");)x"), Error);
    EXPECT_THROW(ScanMarkedTexts(R"x(_("\uD800");)x"), Error);
}

TEST(ReadPoFile, ReadsTranslatedEntriesOnly) {
    // In this raw string \n stays a backslash and an n, so the reader has to decode it.
    const char* po = R"(# header
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#. a comment
msgid "Low Temp:"
msgstr "Niedrige Temp.:"

msgid ""
"As temperature exceeds Low Temp fans\n"
"will start accelerating"
msgstr ""
"Über der niedrigen Temp. beginnen\n"
"die Lüfter zu beschleunigen"

#, fuzzy
msgid "Locked"
msgstr "Gesperrt"

msgid "Untranslated"
msgstr ""

#~ msgid "Old"
#~ msgstr "Alt"
)";
    const auto entries = ReadPoFile(po);
    // Of six entries two remain. The header, the fuzzy, the untranslated and the obsolete one drop
    // out, while an empty first msgstr line followed by more pieces still counts as translated.
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("Low Temp:"), "Niedrige Temp.:");
    EXPECT_EQ(entries.at("As temperature exceeds Low Temp fans\nwill start accelerating"),
              "Über der niedrigen Temp. beginnen\ndie Lüfter zu beschleunigen");
    EXPECT_EQ(entries.count("Locked"), 0u);
    EXPECT_EQ(entries.count("Untranslated"), 0u);
    EXPECT_EQ(entries.count("Old"), 0u);
}

TEST(ReadPoFile, RejectsMalformedFiles) {
    // The four inputs are a msgstr without a msgid, a quote still open at the line's end, a line
    // that is no entry, and an unknown escape.
    EXPECT_THROW(ReadPoFile("msgstr \"x\"\n"), Error);
    EXPECT_THROW(ReadPoFile("msgid \"x\nmsgstr \"y\"\n"), Error);
    EXPECT_THROW(ReadPoFile("msgid \"x\"\nmsgstr \"y\"\nstray\n"), Error);
    EXPECT_THROW(ReadPoFile("msgid \"x\"\nmsgstr \"\\q\"\n"), Error);
}

} // namespace
} // namespace qmon::po
