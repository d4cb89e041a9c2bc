/*
 * Turns the text of a skin configuration into typed values, fonts and pictures. The document is
 * parsed once, at construction, and each lookup converts its text afresh; with the default loader
 * the pictures come from one cache shared by the whole process. ParseVarList is the main path: it
 * splits an entry into properties, converts each item by the kind of its property and fills a
 * WidgetEntry, whose accessors then check that the caller asks for the type that was stored.
 */
#include "ui/skin_file.h"

#include "ui/image_cache.h"

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/locale.h"

#include <QImageReader>

#include <filesystem>

namespace qmon::ui {

namespace {

// The search goes on behind the inserted text, so a replacement is not itself replaced again.
// `from` must not be empty: it would match at every position and the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    std::size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        position += to.size();
    }
}

// Empty parts are kept: "a,,b" gives three names, and an empty value gives one empty name, so the
// result has at least one element.
std::vector<std::string> SplitNames(const std::string& value) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        names.push_back(Trim(
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) {
            return names;
        }
        start = comma + 1;
    }
}

} // namespace

std::string NormalizePath(std::string path) {
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

// ---- WidgetEntry ------------------------------------------------------------------

std::string WidgetEntry::Describe() const {
    return "skin entry \"" + key_ + "\" of section \"" + section_ + "\"";
}

// The reference points into props_, so it lasts only until the same property is set again or the
// entry is destroyed.
const std::vector<PropertyItem>& WidgetEntry::Items(const std::string& name) const {
    auto found = props_.find(name);
    if (found == props_.end()) {
        throw Error(Describe() + " lacks the property \"" + name + "\"");
    }
    return found->second;
}

// The stored alternative must be exactly T; nothing is converted, so a number cannot be read as
// text. `kind` completes the error message, and the result refers into `item`.
template <class T>
static const T& ItemAs(const WidgetEntry& entry, const std::string& name, const PropertyItem& item,
                       const char* kind) {
    const T* value = std::get_if<T>(&item);
    if (value == nullptr) {
        throw Error(entry.Describe() + ": property \"" + name + "\" is not " + kind);
    }
    return *value;
}

Point WidgetEntry::GetPoint(const std::string& name) const {
    // Only the first item is looked at, and front() relies on the property holding at least one.
    return ItemAs<Point>(*this, name, Items(name).front(), "a coordinate pair");
}

std::vector<Point> WidgetEntry::GetPoints(const std::string& name) const {
    std::vector<Point> points;
    for (const auto& item : Items(name)) {
        points.push_back(ItemAs<Point>(*this, name, item, "a coordinate pair"));
    }
    return points;
}

std::string WidgetEntry::GetText(const std::string& name) const {
    return ItemAs<std::string>(*this, name, Items(name).front(), "text");
}

// An item "None" stays in the list as an empty optional, so the other pictures keep their
// positions.
std::vector<std::optional<Picture>> WidgetEntry::GetImages(const std::string& name) const {
    std::vector<std::optional<Picture>> images;
    for (const auto& item : Items(name)) {
        images.push_back(ItemAs<std::optional<Picture>>(*this, name, item, "an image"));
    }
    return images;
}

Picture WidgetEntry::GetImage(const std::string& name) const {
    const auto& image =
        ItemAs<std::optional<Picture>>(*this, name, Items(name).front(), "an image");
    if (!image) {
        throw Error(Describe() + ": property \"" + name + "\" names no image");
    }
    return *image;
}

std::vector<FontRecord> WidgetEntry::GetFonts(const std::string& name) const {
    std::vector<FontRecord> fonts;
    for (const auto& item : Items(name)) {
        fonts.push_back(ItemAs<FontRecord>(*this, name, item, "a font"));
    }
    return fonts;
}

FontRecord WidgetEntry::GetFont(const std::string& name) const {
    // All items of the property are converted before the first is taken, so a later item that is
    // not a font also makes this throw.
    return GetFonts(name).front();
}

std::pair<std::string, int> WidgetEntry::GetSectional(const std::string& name) const {
    const auto& items = Items(name);
    // The prefix and the count are the first two items; further ones are ignored.
    if (items.size() < 2) {
        throw Error(Describe() + ": property \"" + name + "\" needs a prefix and a count");
    }
    return {ItemAs<std::string>(*this, name, items[0], "an image prefix"),
            ItemAs<int>(*this, name, items[1], "a number")};
}

// ---- IniFile ----------------------------------------------------------------------

namespace {

QImage DecodeImageFile(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    // The skin's pictures end in ".qmon", which tells Qt no image format, so the format has to
    // come from the content.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) {
        throw Error("cannot open image \"" + path + "\": " + reader.errorString().toStdString());
    }
    return image;
}

// The cache is created at the first call, which C++ makes thread-safe for a local static, and
// decodes through DecodeImageFile.
ImageCache& SkinPictures() {
    static ImageCache cache(DecodeImageFile);
    return cache;
}

} // namespace

Picture IniFile::LoadPicture(const std::string& path) {
    Picture picture = SkinPictures().Get(path);
    // A picture that is already decoded has proved readable, so the file is not opened again.
    if (!picture.IsDecoded()) {
        // Only the header is read now: a file that is no picture is found while the skin
        // is read, not when it is first drawn.
        QImageReader reader(QString::fromStdString(path));
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead()) {
            throw Error("cannot open image \"" + path +
                        "\": " + reader.errorString().toStdString());
        }
    }
    return picture;
}

QImage IniFile::LoadImageByContent(const std::string& path) {
    return SkinPictures().Load(path);
}

TrimmedImage IniFile::LoadTrimmedByContent(const std::string& path) {
    return SkinPictures().LoadTrimmed(path);
}

IniFile::IniFile(int dbcs, IniDocument document, std::string locale, ImageLoader loader)
    : dbcs_(dbcs), document_(std::move(document)), locale_(std::move(locale)),
      loader_(std::move(loader)) {}

IniFile::IniFile(int dbcs, const std::string& path, std::string locale, ImageLoader loader)
    : IniFile(dbcs, IniDocument(), std::move(locale), std::move(loader)) {
    std::error_code error;
    // With the error_code form a failing file query does not throw but counts as a missing file,
    // which leaves the document empty.
    if (std::filesystem::exists(path, error)) {
        document_ = IniDocument::Parse(platform::ReadWholeFile(path));
    }
}

IniFile::IniFile(int dbcs) : IniFile(dbcs, "QMON.cfg", platform::UserDefaultLocaleName()) {}

IniFile IniFile::FromText(int dbcs, std::string_view text, std::string locale, ImageLoader loader) {
    return IniFile(dbcs, IniDocument::Parse(text), std::move(locale), std::move(loader));
}

std::string IniFile::Get(const std::string& section, const std::string& key) const {
    return document_.Get(section, key);
}

std::string IniFile::BaseDir(const std::string& section) const {
    return document_.Get(section, "BASE_DIR");
}

Picture IniFile::FindPlainImage(const std::string& section, const std::string& name) const {
    return loader_(NormalizePath(BaseDir(section) + name + ".qmon"));
}

// With the locale "de_DE", BASE_DIR "skins/" and the name "bg", this tries
// "skins/de_DE/de_DE_bg.qmon" and then "skins/bg.qmon". The parts are simply joined, so BASE_DIR
// has to bring its own closing separator.
Picture IniFile::FindImage(const std::string& section, const std::string& name) const {
    const std::string base = BaseDir(section);
    if (!locale_.empty()) {
        try {
            return loader_(NormalizePath(base + locale_ + "/" + locale_ + "_" + name + ".qmon"));
        } catch (const Error&) {
            // no localized picture: the plain one below
        }
    }
    // This call stands outside the try block, so when the plain picture fails as well its error
    // reaches the caller.
    return loader_(NormalizePath(base + name + ".qmon"));
}

// One name that cannot be loaded makes the whole call throw; no partial list is returned.
std::vector<Picture> IniFile::get_image(const std::string& section, const std::string& key) const {
    std::vector<Picture> images;
    for (const std::string& name : SplitNames(Get(section, key))) {
        images.push_back(FindImage(section, name));
    }
    return images;
}

FontRecord IniFile::get_font(const std::string& section, const std::string& key) const {
    const std::string value = Get(section, key);
    const std::size_t dash = value.find('-');
    // Exactly one dash may occur in the value, so neither the description nor the colour can
    // contain one.
    if (dash == std::string::npos || value.find('-', dash + 1) != std::string::npos) {
        throw Error("font entry \"" + key + "\" of section \"" + section +
                    "\" must be a description and a colour joined by one '-'");
    }
    std::string description = Trim(value.substr(0, dash));
    if (dbcs_ == 1) {
        // Removing " bold" comes first because it can sit inside a pattern searched for below:
        // "Arial bold 7" becomes "Arial 7" and then "Arial 8". "Helvetica 8 bold" ends as "Arial
        // 9", one size larger than in the other branch, which also keeps the " bold".
        ReplaceAll(description, " bold", "");
        ReplaceAll(description, "Arial 7", "Arial 8");
        ReplaceAll(description, "Helvetica 7", "Verdana 8");
        ReplaceAll(description, "Helvetica 8", "Arial 9");
    } else {
        ReplaceAll(description, "Helvetica 7", "Verdana 7");
        ReplaceAll(description, "Helvetica 8", "Arial 8");
    }
    // `bmp` and `ext` stay empty, so IsBitmap() is false for fonts read here.
    FontRecord record;
    record.type = description;
    record.color = Trim(value.substr(dash + 1));
    return record;
}

// If a property name occurs twice in an entry, the later one replaces the earlier, because Set
// overwrites. The first item that fails to convert ends the parsing, and no entry is returned.
WidgetEntry IniFile::ParseVarList(const std::string& section, const std::string& key) const {
    WidgetEntry entry(section, key);
    for (const RawProperty& raw : SplitVarList(Get(section, key))) {
        std::vector<PropertyItem> items;
        const PropertyKind kind = KindOfProperty(raw.name);
        try {
            for (std::size_t i = 0; i < raw.items.size(); ++i) {
                const std::string& item = raw.items[i];
                switch (kind) {
                case PropertyKind::Coordinate:
                    items.emplace_back(ParseCoordinate(item));
                    break;
                case PropertyKind::Range:
                    items.emplace_back(ParseRange(item));
                    break;
                case PropertyKind::Image:
                    if (item == "None") {
                        items.emplace_back(std::optional<Picture>());
                    } else {
                        items.emplace_back(std::optional<Picture>(FindImage(section, item)));
                    }
                    break;
                case PropertyKind::BitmapFont:
                    // This is only the beginning of a file name, and its backslashes are kept;
                    // BmpFont normalizes its designator in its own constructor.
                    items.emplace_back(BaseDir(section) + item);
                    break;
                case PropertyKind::Sectional:
                    // The first item is the picture prefix and gets the base directory; the items
                    // after it are numbers. GetSectional relies on this order.
                    if (i == 0) {
                        items.emplace_back(BaseDir(section) + item);
                    } else {
                        items.emplace_back(ParseInt(item));
                    }
                    break;
                case PropertyKind::Font:
                    // The item is not a font description but the key of one in the same section,
                    // which get_font looks up.
                    items.emplace_back(get_font(section, item));
                    break;
                case PropertyKind::Text:
                    items.emplace_back(item);
                    break;
                }
            }
        } catch (const Error& error) {
            // The error is thrown anew with the entry and the property in front, since a converter
            // that sees only the item's text cannot name them.
            throw Error(entry.Describe() + ", property \"" + raw.name + "\": " + error.what());
        }
        entry.Set(raw.name, std::move(items));
    }
    return entry;
}

} // namespace qmon::ui
