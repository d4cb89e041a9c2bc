// The shipped catalogs: the German catalog covers the template, and the compiled catalog
// gives the program German texts under a German locale.

#include "platform/atomic_file.h"
#include "platform/message_catalog.h"
#include "po/tools/catalog_scan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qmon::po {
namespace {

// Reads every msgid of a .po/.pot file, translated or not.
std::map<std::string, std::string> AllEntries(const std::string& path) {
    // A template has empty msgstr; give each entry a placeholder so the reader keeps it.
    std::string text = platform::ReadWholeFile(path);
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(pos, end - pos);
        if (line == "msgstr \"\"") {
            line = "msgstr \"-\"";
        }
        out += line + "\n";
        pos = end + 1;
    }
    return ReadPoFile(out);
}

TEST(ShippedCatalog, GermanCoversEveryTemplateEntry) {
    const auto pot = AllEntries(QMON_PO_SOURCE_DIR "/qmon.pot");
    const auto de = ReadPoFile(platform::ReadWholeFile(QMON_PO_SOURCE_DIR "/de.po"));
    ASSERT_GT(pot.size(), 100u);
    for (const auto& [id, unused] : pot) {
        EXPECT_EQ(de.count(id), 1u) << "no German text for: " << id;
    }
    for (const auto& [id, text] : de) {
        EXPECT_EQ(pot.count(id), 1u) << "German text missing from the template: " << id;
        // Line structure is part of the layout: as many line breaks or more, never fewer.
        const auto breaks = [](const std::string& s) {
            return std::count(s.begin(), s.end(), '\n');
        };
        EXPECT_GE(breaks(text), breaks(id)) << id;
    }
}

class EnvironmentGuard {
public:
    explicit EnvironmentGuard(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const char* v = std::getenv(n);
            saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~EnvironmentGuard() {
        for (const auto& [n, v] : saved_) {
            if (v) {
                setenv(n.c_str(), v->c_str(), 1);
            } else {
                unsetenv(n.c_str());
            }
        }
        platform::SetCatalog(nullptr);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(CompiledCatalog, ProgramTextsAreGermanUnderAGermanLocale) {
    EnvironmentGuard guard({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    const struct {
        const char* lang;
        const char* expected_locale;
    } cases[] = {{"de_DE.UTF-8", "de_DE"}, {"de_AT.UTF-8", "de"}};
    for (const auto& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(platform::InstallCatalog("qmon", QMON_LANG_DIR), c.expected_locale) << c.lang;
        EXPECT_EQ(_("Memory Usage"), "Speichernutzung");
        EXPECT_EQ(_("Locked"), "Gesperrt");
        EXPECT_EQ(_("As temperature exceeds Low Temp fans\nwill start accelerating"),
                  "Über der niedrigen Temp. beginnen\ndie Lüfter zu beschleunigen");
        EXPECT_EQ(_("An unexpected error occurred while initializing the interface."),
                  "Beim Initialisieren der Oberfläche ist ein unerwarteter Fehler aufgetreten.");
        EXPECT_EQ(_("TF Technology"), "TF Technology"); // shown untranslated
    }
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(platform::InstallCatalog("qmon", QMON_LANG_DIR), "");
    EXPECT_EQ(_("Memory Usage"), "Memory Usage");
}

} // namespace
} // namespace qmon::po
