#pragma once
// What the windows ask of the skin: every section, each key with the widget type the
// window builds from it, the pages that are shown together, and the texts that strings
// show. Written from the windows' descriptions, independently of QMON.cfg.

#include <QRect>

#include <string>
#include <vector>

namespace qmon::skin::test {

struct KeySpec {
    std::string key;
    std::string type;      // GAUGE, STATUS, TEMPERATURE, SLIDER, SECTIONAL, BUTTON, COMBOBOX,
                           // TEXTBOX, STRING, IMG
    bool labelled = false; // a button the window gives a label text
    std::vector<std::string> texts; // possible texts of a STRING (empty: not known)
    bool translated = true;         // texts pass through the catalog
};

struct SectionSpec {
    std::string section;
    QRect area; // where its widgets must lie, in window coordinates
    std::vector<KeySpec> keys;
    std::vector<std::string> image_keys;      // keys read as whole images
    std::vector<std::string> image_list_keys; // keys read as an image list (two or more)
};

const std::vector<SectionSpec>& Sections();
const SectionSpec& SectionOf(const std::string& section);

// True when the windows never show the two keys of one section at the same time.
bool Exclusive(const std::string& a, const std::string& b);

// Sets of sections whose pages are on screen together (a window and its page chain).
const std::vector<std::vector<std::string>>& ShownTogether();

// Window sizes the backgrounds must have.
struct WindowSpec {
    std::string section;
    std::string key;
    int width;
    int height;
};
const std::vector<WindowSpec>& Backgrounds();

} // namespace qmon::skin::test
