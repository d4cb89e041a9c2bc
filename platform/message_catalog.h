#pragma once
// Message catalogs in the GNU gettext MO format: lookup of a translation by its original
// text, the catalog chosen the way gettext chooses it.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qmon::platform {

class MessageCatalog {
public:
    // Parses the bytes of an MO file (either byte order). Throws qmon::Error with kind
    // "CATALOG_ERROR" for a malformed file; never reads outside `data`.
    static MessageCatalog Parse(std::string_view data);

    // The translation of `msgid`, or `msgid` itself when the catalog has none.
    std::string Translate(const std::string& msgid) const;
    size_t size() const { return entries_.size(); }

private:
    std::unordered_map<std::string, std::string> entries_;
};

// The locale names to try, in order, for a catalog: the first set of LANGUAGE (a ':' list),
// LC_ALL, LC_MESSAGES and LANG; each full name (without ".codeset"/"@modifier"), then its
// language part. Names that are not of the form [a-z]{2,3}(_[A-Z]{2})? are skipped.
std::vector<std::string> CatalogLocaleCandidates();

// Installs the catalog of `domain` from `<dir>/<locale>/LC_MESSAGES/<domain>.mo` as the
// program's translator. A missing catalog installs none (texts stay as written); one that is
// malformed or cannot be read installs none either and raises "CATALOG_ERROR" naming the
// file. Returns the locale used, or "" when none was found.
std::string InstallCatalog(const std::string& domain, const std::string& dir);

// Installs a parsed catalog directly (tests), or none with nullptr.
void SetCatalog(std::shared_ptr<const MessageCatalog> catalog);

// The translation of `msgid` through the installed catalog.
std::string Translate(const std::string& msgid);

} // namespace qmon::platform

namespace qmon {
// Marks a user-visible text for translation.
inline std::string _(const std::string& msgid) {
    return platform::Translate(msgid);
}
} // namespace qmon
