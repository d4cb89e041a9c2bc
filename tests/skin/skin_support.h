#pragma once
// Access to the skin under test: the parsed QMON.cfg and the painted pictures.

#include "skin/cfg/skin_cfg.h"

#include <QImage>

#include <optional>
#include <string>
#include <vector>

namespace qmon::skin::test {

const SkinConfig& Cfg();
std::vector<Property> Props(const std::string& section, const std::string& key);

// grfx/<name>.qmon under the section's BASE_DIR; a null image when missing or unreadable.
QImage PlainImage(const std::string& section, const std::string& name);
// grfx/de_DE/de_DE_<name>.qmon, when it exists.
std::optional<QImage> GermanImage(const std::string& section, const std::string& name);
// The image shown for `name` in the given locale ("" or "de_DE").
QImage ShownImage(const std::string& section, const std::string& name, const std::string& locale);

// Names listed by a whole-image key ("a, b" or "(a, b)").
std::vector<std::string> ImageNames(const std::string& section, const std::string& key);

// A font entry "description - colour", split; throws when it is not of that form.
struct FontEntry {
    std::string description;
    std::string colour;
};
FontEntry ReadFont(const std::string& section, const std::string& font_key);
// The reader's double-byte substitutions applied to a description.
std::string SubstituteFont(std::string description, bool dbcs);

// The German translation of `text` from de.po, or the text itself.
std::string German(const std::string& text);

} // namespace qmon::skin::test
