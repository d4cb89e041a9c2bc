/*
 * Loads compiled gettext catalogs and translates messages through one process-wide catalog.
 * InstallCatalog goes through the locale names taken from the environment, parses the first
 * catalog file it finds and publishes it with SetCatalog. Parse reads the tables through Reader,
 * which checks offsets against the data and handles either byte order. The free Translate function
 * looks up messages in the published catalog and gives back the message itself when there is no
 * catalog or no translation.
 */
#include "platform/message_catalog.h"

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/locale.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace qmon::platform {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;

[[noreturn]] void Bad(const std::string& why) {
    throw Error(error_kind::kCatalog, "malformed message catalog: " + why);
}

class Reader {
public:
    // The header is seven 32-bit words, hence 28 bytes. The size check must come first, because
    // Raw does no bounds check of its own.
    explicit Reader(std::string_view data) : data_(data) {
        if (data_.size() < 28) {
            Bad("shorter than its header");
        }
        const std::uint32_t magic = Raw(0);
        if (magic == kMagic) {
            swap_ = false;
        } else if (magic == kMagicSwapped) {
            swap_ = true;
        } else {
            Bad("wrong magic number");
        }
    }

    std::uint32_t Word(size_t offset) const {
        // Subtracting after the first comparison cannot wrap, whereas offset + 4 could for a huge
        // offset.
        if (offset > data_.size() || data_.size() - offset < 4) {
            Bad("table runs past the end of the file");
        }
        const std::uint32_t v = Raw(offset);
        return swap_ ? __builtin_bswap32(v) : v;
    }

    std::string_view Text(std::uint32_t length, std::uint32_t offset) const {
        if (offset > data_.size() || data_.size() - offset < length) {
            Bad("string runs past the end of the file");
        }
        return data_.substr(offset, length);
    }

private:
    // Builds the value as little-endian whatever the host's byte order, so swap_ depends only on
    // the file. Callers must have checked that four bytes are available.
    std::uint32_t Raw(size_t offset) const {
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data()) + offset;
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }

    // Only a view: the file's bytes must outlive the Reader and the views that Text returns.
    std::string_view data_;
    bool swap_ = false;
};

std::mutex g_mutex;
std::shared_ptr<const MessageCatalog> g_catalog;

// Adds the full name before the bare language, so "de_AT.UTF-8" gives "de_AT" and then "de". An
// invalid name adds nothing.
void AddCandidates(const std::string& value, std::vector<std::string>* out) {
    std::string name = value.substr(0, value.find_first_of(".@"));
    if (!IsValidLocaleName(name)) {
        return;
    }
    out->push_back(name);
    const auto underscore = name.find('_');
    if (underscore != std::string::npos) {
        out->push_back(name.substr(0, underscore));
    }
}

} // namespace

MessageCatalog MessageCatalog::Parse(std::string_view data) {
    const Reader r(data);
    const std::uint32_t revision = r.Word(4);
    // The upper 16 bits hold the major revision; 0 and 1 are accepted.
    if ((revision >> 16) > 1) {
        Bad("unknown major revision " + std::to_string(revision >> 16));
    }
    const std::uint32_t count = r.Word(8);
    const std::uint32_t originals = r.Word(12);
    const std::uint32_t translations = r.Word(16);
    // Each string needs an 8-byte length and offset pair in both tables, so a 1600-byte file can
    // describe at most 100. This bounds the loop before any entry is read.
    if (count > data.size() / 16) {
        Bad("more strings than the file can hold");
    }
    MessageCatalog catalog;
    for (std::uint32_t i = 0; i < count; ++i) {
        const size_t o = static_cast<size_t>(originals) + 8ull * i;
        const size_t t = static_cast<size_t>(translations) + 8ull * i;
        const std::string_view msgid = r.Text(r.Word(o), r.Word(o + 4));
        const std::string_view msgstr = r.Text(r.Word(t), r.Word(t + 4));
        // Plural entries hold "singular\0plural"; the singular is the key, the first form
        // the translation. The header entry (empty msgid) is not a translation.
        const std::string key(msgid.substr(0, msgid.find('\0')));
        if (key.empty()) {
            continue;
        }
        catalog.entries_[key] = std::string(msgstr.substr(0, msgstr.find('\0')));
    }
    return catalog;
}

std::string MessageCatalog::Translate(const std::string& msgid) const {
    const auto it = entries_.find(msgid);
    // An entry with an empty translation counts as untranslated.
    return it == entries_.end() || it->second.empty() ? msgid : it->second;
}

std::vector<std::string> CatalogLocaleCandidates() {
    std::vector<std::string> out;
    if (const char* language = std::getenv("LANGUAGE"); language != nullptr && *language) {
        std::string list(language);
        size_t start = 0;
        // For "de:fr" the first pass ends at colon 2. The second finds no colon, uses the size 5
        // instead, and moves start to 6, which ends the loop.
        while (start <= list.size()) {
            const size_t colon = std::min(list.find(':', start), list.size());
            AddCandidates(list.substr(start, colon - start), &out);
            start = colon + 1;
        }
        // A LANGUAGE without a single valid name falls through to the locale variables.
        if (!out.empty()) {
            return out;
        }
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value != nullptr && *value != '\0') {
            AddCandidates(value, &out);
            break;
        }
    }
    return out;
}

std::string InstallCatalog(const std::string& domain, const std::string& dir) {
    for (const auto& locale : CatalogLocaleCandidates()) {
        const std::string path = dir + "/" + locale + "/LC_MESSAGES/" + domain + ".mo";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            continue;
        }
        std::shared_ptr<const MessageCatalog> catalog;
        try {
            catalog =
                std::make_shared<const MessageCatalog>(MessageCatalog::Parse(ReadWholeFile(path)));
        } catch (const Error& error) {
            // A malformed file does not fall back to the next candidate. The previous catalog is
            // dropped first, so after the throw messages appear untranslated.
            SetCatalog(nullptr);
            throw Error(error_kind::kCatalog, path + ": " + error.Text());
        }
        SetCatalog(std::move(catalog));
        return locale;
    }
    SetCatalog(nullptr);
    return "";
}

void SetCatalog(std::shared_ptr<const MessageCatalog> catalog) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_catalog = std::move(catalog);
}

std::string Translate(const std::string& msgid) {
    std::shared_ptr<const MessageCatalog> catalog;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        // Copying the shared pointer keeps this catalog alive during the lookup, even if another
        // thread installs a new one, and lets the lookup run outside the lock.
        catalog = g_catalog;
    }
    return catalog ? catalog->Translate(msgid) : msgid;
}

} // namespace qmon::platform
