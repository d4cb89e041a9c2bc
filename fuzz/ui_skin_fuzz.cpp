// Feeds arbitrary bytes to the skin file reader as a skin file and reads every key of every
// section as a value, as a font entry and as a widget entry. Only qmon::Error may come out.
#include "platform/error.h"
#include "ui/skin_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

QImage FakeImage(const std::string& path) {
    // Names containing "missing" behave like absent files; the rest load.
    if (path.find("missing") != std::string::npos) {
        throw qmon::Error("cannot open image \"" + path + "\"");
    }
    return QImage(1 + static_cast<int>(path.size() % 7), 1, QImage::Format_ARGB32);
}

void ReadKey(const qmon::ui::IniFile& skin, const std::string& section, const std::string& key) {
    try {
        skin.Get(section, key);
    } catch (const qmon::Error&) {
    }
    try {
        skin.get_font(section, key);
    } catch (const qmon::Error&) {
    }
    try {
        skin.get_image(section, key);
    } catch (const qmon::Error&) {
    }
    try {
        const qmon::ui::WidgetEntry entry = skin.ParseVarList(section, key);
        for (const char* name : {"anchor", "img", "font", "sectional", "range", "orient"}) {
            try {
                entry.GetPoints(name);
            } catch (const qmon::Error&) {
            }
            try {
                entry.GetSectional(name);
            } catch (const qmon::Error&) {
            }
        }
    } catch (const qmon::Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const qmon::ui::IniFile skin =
            qmon::ui::IniFile::FromText(size % 2, text, "de_DE", FakeImage);
        for (const std::string& section : skin.Document().Sections()) {
            // Keys come from the text itself: every word before a separator.
            std::size_t position = 0;
            int budget = 64;
            while (position < text.size() && budget-- > 0) {
                const std::size_t separator = text.find_first_of(":=", position);
                if (separator == std::string_view::npos) {
                    break;
                }
                const std::size_t lineStart = text.rfind('\n', separator);
                const std::size_t begin = lineStart == std::string_view::npos ? 0 : lineStart + 1;
                ReadKey(skin, section, std::string(text.substr(begin, separator - begin)));
                position = separator + 1;
            }
            ReadKey(skin, section, "BASE_DIR");
        }
    } catch (const qmon::Error&) {
    }
    return 0;
}
