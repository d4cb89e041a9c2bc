/*
 * Supplies the skin tests with configuration entries, pictures, font entries and German texts.
 * Lookups by section and key go through one configuration that is parsed on first use and then
 * shared by all tests. Picture paths start at the section's BASE_DIR entry, and ShownImage picks
 * between the German and the plain picture. Font and text helpers work on strings alone, apart
 * from the catalog that German loads once.
 */
#include "skin_support.h"

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "po/tools/catalog_scan.h"

#include <QFile>

#include <map>

namespace qmon::skin::test {

const SkinConfig& Cfg() {
    static const SkinConfig cfg = SkinConfig::Load(QMON_SKIN_CFG);
    return cfg;
}

std::vector<Property> Props(const std::string& section, const std::string& key) {
    return SplitEntry(Cfg().Require(section, key));
}

namespace {
std::string Base(const std::string& section) {
    // Callers append the picture name directly, so the entry has to bring its own trailing
    // separator.
    return std::string(QMON_SKIN_ROOT) + "/" + Cfg().Require(section, "BASE_DIR");
}
} // namespace

QImage PlainImage(const std::string& section, const std::string& name) {
    return QImage(QString::fromStdString(Base(section) + name + ".qmon"));
}

std::optional<QImage> GermanImage(const std::string& section, const std::string& name) {
    const QString path = QString::fromStdString(Base(section) + "de_DE/de_DE_" + name + ".qmon");
    // Only a missing file gives nullopt. A file that exists but cannot be decoded gives a null
    // image, so ShownImage returns that instead of falling back to the plain picture.
    if (!QFile::exists(path)) {
        return std::nullopt;
    }
    return QImage(path);
}

QImage ShownImage(const std::string& section, const std::string& name, const std::string& locale) {
    if (locale == "de_DE") {
        if (auto g = GermanImage(section, name)) {
            return *g;
        }
    }
    return PlainImage(section, name);
}

std::vector<std::string> ImageNames(const std::string& section, const std::string& key) {
    // The added "list: " gives the bare value a property name, so the property parser can split
    // it.
    return SplitEntry("list: " + Cfg().Require(section, key))[0].items;
}

FontEntry ReadFont(const std::string& section, const std::string& font_key) {
    const std::string entry = Cfg().Require(section, font_key);
    const size_t dash = entry.find('-');
    if (dash == std::string::npos || entry.find('-', dash + 1) != std::string::npos) {
        throw Error("font entry " + font_key + " needs exactly one \"-\": " + entry);
    }
    return {Trim(entry.substr(0, dash)), Trim(entry.substr(dash + 1))};
}

std::string SubstituteFont(std::string d, bool dbcs) {
    auto replace = [&d](const std::string& from, const std::string& to) {
        // The search resumes behind the inserted text, so a replacement is not scanned again.
        for (size_t at = d.find(from); at != std::string::npos; at = d.find(from, at + to.size())) {
            d.replace(at, from.size(), to);
        }
    };
    if (dbcs) {
        // Bold goes first so that the size rules can match: "Helvetica bold 7" becomes "Helvetica
        // 7" and then "Verdana 8".
        replace(" bold", "");
        replace("Arial 7", "Arial 8");
        replace("Helvetica 7", "Verdana 8");
        replace("Helvetica 8", "Arial 9");
    } else {
        replace("Helvetica 7", "Verdana 7");
        replace("Helvetica 8", "Arial 8");
    }
    return d;
}

std::string German(const std::string& text) {
    static const std::map<std::string, std::string> catalog =
        po::ReadPoFile(platform::ReadWholeFile(QMON_DE_PO));
    const auto it = catalog.find(text);
    return it == catalog.end() ? text : it->second;
}

} // namespace qmon::skin::test
