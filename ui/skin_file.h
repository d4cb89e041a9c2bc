#pragma once
// The skin file reader: sections and keys of "QMON.cfg", widget entries with their typed
// properties, images found locale-first under the section's BASE_DIR, and font records.

#include "ui/entry_grammar.h"
#include "ui/image_cache.h"
#include "ui/ini_document.h"
#include "ui/picture.h"
#include "ui/value.h"

#include <QImage>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qmon::ui {

// A text font (`type` is the description, `color` the colour) or a bitmap-number font
// (`bmp` is the digit-image prefix, `ext` the extension).
struct FontRecord {
    std::string type;
    std::string color;
    std::string bmp;
    std::string ext;
    bool IsBitmap() const { return !bmp.empty(); }
    friend bool operator==(const FontRecord&, const FontRecord&) = default;
};

// One converted item: text, whole number, coordinate pair, image (absent for "None"),
// or font record.
using PropertyItem = std::variant<std::string, int, Point, std::optional<Picture>, FontRecord>;

// A widget's entry, converted. Accessors throw qmon::Error naming the entry when a property
// is missing or holds the wrong kind of item.
class WidgetEntry {
public:
    WidgetEntry(std::string section, std::string key)
        : section_(std::move(section)), key_(std::move(key)) {}

    void Set(const std::string& name, std::vector<PropertyItem> items) {
        props_[name] = std::move(items);
    }
    bool Has(const std::string& name) const { return props_.count(name) != 0; }
    const std::vector<PropertyItem>& Items(const std::string& name) const;

    Point GetPoint(const std::string& name) const;
    std::vector<Point> GetPoints(const std::string& name) const;
    std::string GetText(const std::string& name) const;
    std::vector<std::optional<Picture>> GetImages(const std::string& name) const;
    // The first image; an error when it is absent ("None").
    Picture GetImage(const std::string& name) const;
    std::vector<FontRecord> GetFonts(const std::string& name) const;
    FontRecord GetFont(const std::string& name) const;
    // A sectional series: the image prefix and its number of pictures.
    std::pair<std::string, int> GetSectional(const std::string& name) const;

    std::string Describe() const;

private:
    std::string section_;
    std::string key_;
    std::map<std::string, std::vector<PropertyItem>> props_;
};

class IniFile {
public:
    // Finds an image file; throws qmon::Error when there is none or it is no picture.
    using ImageLoader = std::function<Picture(const std::string& path)>;
    // The picture at `path`, recognised by its content; its pixels are decoded when first
    // drawn.
    static Picture LoadPicture(const std::string& path);
    // The same picture decoded now and kept for the process's life: for pictures drawn
    // afresh again and again (digits).
    static QImage LoadImageByContent(const std::string& path);
    // The same, without its transparent margins (gauge sections: pictures of the gauge's
    // size that show only their lit sections).
    static TrimmedImage LoadTrimmedByContent(const std::string& path);

    // Reads "QMON.cfg" in the working directory with the user's locale name.
    explicit IniFile(int dbcs);
    // Reads `path` (a missing file reads as empty). `dbcs` is the double-byte language flag;
    // `locale` the user's locale name used for localized images.
    IniFile(int dbcs, const std::string& path, std::string locale,
            ImageLoader loader = LoadPicture);
    static IniFile FromText(int dbcs, std::string_view text, std::string locale,
                            ImageLoader loader = LoadPicture);

    const IniDocument& Document() const { return document_; }
    std::string Get(const std::string& section, const std::string& key) const;
    std::string BaseDir(const std::string& section) const;

    // Image lookup of a whole key: one image per comma-separated name.
    std::vector<Picture> get_image(const std::string& section, const std::string& key) const;
    FontRecord get_font(const std::string& section, const std::string& key) const;
    // The named image: BASE_DIR + L + "/" + L + "_" + name + ".qmon" first, then
    // BASE_DIR + name + ".qmon".
    Picture FindImage(const std::string& section, const std::string& name) const;
    // BASE_DIR + name + ".qmon", without the localized form.
    Picture FindPlainImage(const std::string& section, const std::string& name) const;
    // The entry grammar applied to a widget's key.
    WidgetEntry ParseVarList(const std::string& section, const std::string& key) const;

    int Dbcs() const { return dbcs_; }

private:
    IniFile(int dbcs, IniDocument document, std::string locale, ImageLoader loader);

    int dbcs_;
    IniDocument document_;
    std::string locale_;
    ImageLoader loader_;
};

// Turns "\" into "/" so that skins may use either.
std::string NormalizePath(std::string path);

} // namespace qmon::ui
