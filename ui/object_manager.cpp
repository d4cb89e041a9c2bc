/*
 * Turns skin entries into widgets and keeps them by section. AddObject picks a typed Add method by
 * the type text; that method unpacks what its widget needs from ObjectArgs, and a Get method
 * parses the entry, checks its required properties and builds the widget. Keep then applies the
 * caller's offset, stores the widget and hands back a plain pointer. The Get methods are const and
 * store nothing, so a widget made by calling one directly belongs to the caller and gets no
 * offset. An exception during building leaves the stored widgets as they were.
 */
#include "ui/object_manager.h"

#include "platform/error.h"

namespace qmon::ui {

namespace {

// An absent numType gives 0, so the property is optional. The two names are compared exactly:
// "fp1" throws just as an unknown word does.
int NumType(const WidgetEntry& entry) {
    if (!entry.Has("numType")) {
        return 0;
    }
    const std::string type = entry.GetText("numType");
    if (type == "FP1") {
        return 1;
    }
    if (type == "FP2") {
        return 2;
    }
    throw Error(entry.Describe() + ": numType must be FP1 or FP2, not \"" + type + "\"");
}

// "font" as a text font, or else "bmpFont" as a bitmap-number font.
FontRecord TextOrBitmapFont(const WidgetEntry& entry, const char* font, const char* bmpFont) {
    // The text font wins when the entry has both properties; bmpFont is not read then.
    if (entry.Has(font)) {
        return entry.GetFont(font);
    }
    FontRecord record;
    record.bmp = entry.GetText(bmpFont);
    record.ext = ".qmon";
    return record;
}

// Takes only the first picture when the property lists several. An absent property gives an empty
// optional, not an error.
std::optional<Picture> FirstImage(const WidgetEntry& entry, const char* name) {
    if (!entry.Has(name)) {
        return std::nullopt;
    }
    return entry.GetImages(name).front();
}

// Run before any property is used, so an incomplete entry fails early. The first missing name in
// list order is the one reported; the items themselves are dropped here and read again later.
void Require(const WidgetEntry& entry, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        entry.Items(name); // throws naming the missing property
    }
}

} // namespace

// Only a reference to the reader is kept, and each later build reads through it, so the reader
// must outlive this object.
OManager::OManager(const IniFile& reader) : reader_(reader) {}

// The type is matched exactly, including case. An unknown type throws before any entry is read or
// any widget stored.
Widget* OManager::AddObject(const std::string& key, const std::string& type,
                            const std::string& section, const ObjectArgs& args) {
    if (type == "GAUGE") {
        return AddGauge(key, section, args);
    }
    if (type == "STATUS") {
        return AddStatus(key, section, args);
    }
    if (type == "TEMPERATURE") {
        return AddTempGauge(key, section, args);
    }
    if (type == "SLIDER") {
        return AddSlider(key, section, args);
    }
    if (type == "SECTIONAL") {
        return AddSectional(key, section, args);
    }
    if (type == "BUTTON") {
        return AddButton(key, section, args);
    }
    if (type == "COMBOBOX") {
        return AddComboBox(key, section, args);
    }
    if (type == "TEXTBOX") {
        return AddTextBox(key, section, args);
    }
    if (type == "STRING") {
        return AddText(key, section, args);
    }
    if (type == "IMG") {
        return AddImage(key, section, args);
    }
    throw Error(error_kind::kObject, "unknown widget type \"" + type + "\" for \"" + key + "\"");
}

// Takes over the widget. While it runs, the unique_ptr still owns the widget, so an exception from
// OffsetAnchor destroys it and nothing is stored. Adding the same key twice keeps two widgets,
// since the list is not searched first.
template <class W>
W* OManager::Keep(const std::string& section, std::unique_ptr<W> widget, const ObjectArgs& args) {
    if (args.offset) {
        widget->OffsetAnchor(args.offset->x, args.offset->y);
    }
    // The pointer has to be taken before the move empties the unique_ptr. It stays valid when the
    // list grows, because growing moves the owners and not the widgets; it ends with this manager.
    W* result = widget.get();
    objects_[section].push_back(std::move(widget));
    return result;
}

Gauge* OManager::AddGauge(const std::string& key, const std::string& section,
                          const ObjectArgs& args) {
    return Keep(section, GetGauge(section, key), args);
}

Gauge* OManager::AddStatus(const std::string& key, const std::string& section,
                           const ObjectArgs& args) {
    return Keep(section, GetStatus(section, key), args);
}

Gauge* OManager::AddTempGauge(const std::string& key, const std::string& section,
                              const ObjectArgs& args) {
    // get_if gives null for any other kind of option as well as for none, so a text passed here by
    // mistake counts as point 0 and raises no error.
    const auto* point = std::get_if<Number>(&args.options);
    return Keep(
        section,
        GetTempGauge(section, key, point != nullptr ? *point : Number(0), args.tempGaugeOffset),
        args);
}

SliderGauge* OManager::AddSlider(const std::string& key, const std::string& section,
                                 const ObjectArgs& args) {
    // Options that hold no text select "norm". A text is passed on as it is; its spelling is not
    // checked here.
    const auto* select = std::get_if<std::string>(&args.options);
    return Keep(section, GetSliderGauge(section, key, select != nullptr ? *select : "norm"), args);
}

SectionalGauge* OManager::AddSectional(const std::string& key, const std::string& section,
                                       const ObjectArgs& args) {
    return Keep(section, GetSectionalGauge(section, key), args);
}

Button* OManager::AddButton(const std::string& key, const std::string& section,
                            const ObjectArgs& args) {
    // The label stays optional on its way down: GetButton asks for the font properties only when
    // there is one.
    return Keep(section, GetButton(section, key, args.str, args.helpStr), args);
}

CBox* OManager::AddComboBox(const std::string& key, const std::string& section,
                            const ObjectArgs& args) {
    // The arguments are const, so the choices are copied into the box's list; options of another
    // kind give an empty list.
    const auto* choices = std::get_if<std::vector<std::string>>(&args.options);
    return Keep(section,
                GetComboBox(section, key, args.str,
                            choices != nullptr ? *choices : std::vector<std::string>{},
                            args.defaultValue),
                args);
}

TBox* OManager::AddTextBox(const std::string& key, const std::string& section,
                           const ObjectArgs& args) {
    return Keep(
        section,
        GetTextBox(section, key, args.str, args.stepFunction, args.range, args.defaultValue), args);
}

Widget* OManager::AddText(const std::string& key, const std::string& section,
                          const ObjectArgs& args) {
    return Keep(section, GetString(section, key, args.str.value_or("")), args);
}

StaticImage* OManager::AddImage(const std::string& key, const std::string& section,
                                const ObjectArgs& args) {
    return Keep(section, GetImage(section, key), args);
}

const std::vector<std::unique_ptr<Widget>>& OManager::Objects(const std::string& section) const {
    // A section without widgets gets this shared empty list, so that a reference can be returned
    // without adding the section. A caller who holds on to that reference will not see widgets
    // added later and has to ask again.
    static const std::vector<std::unique_ptr<Widget>> none;
    auto found = objects_.find(section);
    return found == objects_.end() ? none : found->second;
}

std::unique_ptr<Gauge> OManager::GetGauge(const std::string& section,
                                          const std::string& key) const {
    const WidgetEntry entry = reader_.ParseVarList(section, key);
    // The font is not in this list because either "font" or "bmpFont" may supply it.
    Require(entry, {"anchor", "fontPos", "barPos"});
    GaugeParams params;
    params.tag = {key};
    params.anchor = entry.GetPoint("anchor");
    params.font = TextOrBitmapFont(entry, "font", "bmpFont");
    params.fontPos = entry.GetPoint("fontPos");
    params.barPos = entry.GetPoint("barPos");
    params.image = FirstImage(entry, "img");
    // "barImage" holds the name of a section key, not a picture. Gauges without it share the
    // picture under STATUS_GAUGE_BAR.
    const std::string barKey =
        entry.Has("barImage") ? entry.GetText("barImage") : "STATUS_GAUGE_BAR";
    params.bar = reader_.get_image(section, barKey).front();
    // Range and orientation are optional here: when absent, the values that GaugeParams starts
    // with stay in force. GetTempGauge demands both.
    if (entry.Has("range")) {
        params.range = entry.GetPoint("range");
    }
    if (entry.Has("orient")) {
        params.orientation = entry.GetText("orient");
    }
    params.numType = NumType(entry);
    return std::make_unique<Gauge>(std::move(params));
}

// Builds the same Gauge class as GetGauge but sets no bar, bar position or range. Unlike there,
// the picture is required and the font must be a text font.
std::unique_ptr<Gauge> OManager::GetStatus(const std::string& section,
                                           const std::string& key) const {
    const WidgetEntry entry = reader_.ParseVarList(section, key);
    Require(entry, {"anchor", "font", "fontPos", "img"});
    GaugeParams params;
    params.tag = {key};
    params.anchor = entry.GetPoint("anchor");
    params.font = entry.GetFont("font");
    params.fontPos = entry.GetPoint("fontPos");
    params.image = FirstImage(entry, "img");
    params.numType = NumType(entry);
    return std::make_unique<Gauge>(std::move(params));
}

std::unique_ptr<Gauge> OManager::GetTempGauge(const std::string& section, const std::string& key,
                                              Number tempPoint,
                                              std::optional<Number> tempGaugeOffset) const {
    const WidgetEntry entry = reader_.ParseVarList(section, key);
    // The bar and marker pictures are not listed, since they come from keys of the section that
    // its temperature gauges share, not from this entry.
    Require(entry, {"anchor", "font", "fontPos", "img", "barPos", "range", "orient"});
    GaugeParams params;
    params.tag = {key};
    params.anchor = entry.GetPoint("anchor");
    params.font = entry.GetFont("font");
    params.fontPos = entry.GetPoint("fontPos");
    params.image = FirstImage(entry, "img");
    params.barPos = entry.GetPoint("barPos");
    params.range = entry.GetPoint("range");
    params.orientation = entry.GetText("orient");
    const auto bars = reader_.get_image(section, "TEMP_GAUGE_BAR");
    // Checked before indexing below. The order in the skin matters: the first picture is the
    // normal bar, the second the hot one; further pictures are ignored.
    if (bars.size() < 2) {
        throw Error("skin key \"TEMP_GAUGE_BAR\" of section \"" + section +
                    "\" needs two images: normal colour, hot colour");
    }
    params.tempBar = std::make_pair(bars[0], bars[1]);
    params.minMarker = reader_.get_image(section, "MIN_TEMP_MARKER").front();
    params.maxMarker = reader_.get_image(section, "MAX_TEMP_MARKER").front();
    params.tempPoint = tempPoint;
    // Passed on still optional, so the gauge can tell "no offset given" from an offset of 0.
    params.tempGaugeOffset = tempGaugeOffset;
    params.numType = NumType(entry);
    return std::make_unique<Gauge>(std::move(params));
}

std::unique_ptr<SliderGauge> OManager::GetSliderGauge(const std::string& section,
                                                      const std::string& key,
                                                      const std::string& imgSelect) const {
    const WidgetEntry entry = reader_.ParseVarList(section, key);
    // Both picture sets are required whichever one is selected, so a skin that lacks the
    // alternative set fails even for "norm".
    Require(entry, {"anchor", "font", "fontPos", "img", "altImg", "barPos", "orient", "range",
                    "btnImg", "altBtnImg"});
    SliderParams params;
    params.gauge.tag = {key};
    params.gauge.anchor = entry.GetPoint("anchor");
    params.gauge.font = entry.GetFont("font");
    params.gauge.fontPos = entry.GetPoint("fontPos");
    params.gauge.image = FirstImage(entry, "img");
    params.gauge.altImage = FirstImage(entry, "altImg");
    params.gauge.imgSelect = imgSelect;
    params.gauge.bar = reader_.get_image(section, "SLIDER_BAR").front();
    params.gauge.barPos = entry.GetPoint("barPos");
    params.gauge.orientation = entry.GetText("orient");
    params.gauge.range = entry.GetPoint("range");
    // The button keeps its whole list of pictures, whereas the gauge's own picture above is cut to
    // the first.
    params.buttonImg = entry.GetImages("btnImg");
    params.altButtonImg = entry.GetImages("altBtnImg");
    return std::make_unique<SliderGauge>(std::move(params));
}

std::unique_ptr<SectionalGauge> OManager::GetSectionalGauge(const std::string& section,
                                                            const std::string& key) const {
    const WidgetEntry entry = reader_.ParseVarList(section, key);
    Require(entry, {"anchor", "img", "fontPos", "sectional", "range"});
    SectionalParams params;
    params.tag = {key};
    params.anchor = entry.GetPoint("anchor");
    params.image = FirstImage(entry, "img");
    params.font = TextOrBitmapFont(entry, "font", "bmpFont");
    params.fontPos = entry.GetPoint("fontPos");
    // The first series is required; series 2, and 3 with 4, are optional extras handled below.
    const auto first = entry.GetSectional("sectional");
    params.series1 = {first.first, first.second};
    params.range = entry.GetPoint("range");
    // The second series needs a font, a position and its pictures together. An entry with "font2"
    // and "sectional2" but no "fontPos2" gets no second series, and no error is raised.
    const bool second = entry.Has("font2") || entry.Has("bmpFont2");
    if (second && entry.Has("fontPos2") && entry.Has("sectional2")) {
        if (entry.Has("font2")) {
            // Here the property's text is a font name that is looked up in the section, while
            // "font" is read through GetFont.
            params.font2 = reader_.get_font(section, entry.GetText("font2"));
        } else {
            // "font2" is known to be absent in this branch, so the call always ends up with the
            // bitmap font.
            params.font2 = TextOrBitmapFont(entry, "font2", "bmpFont2");
        }
        params.fontPos2 = entry.GetPoint("fontPos2");
        const auto series = entry.GetSectional("sectional2");
        params.series2 = SectionSeries{series.first, series.second};
    }
    // Series 3 and 4 come as a pair: with only one of them present, neither is set. They bring no
    // font or position of their own.
    if (entry.Has("sectional3") && entry.Has("sectional4")) {
        const auto third = entry.GetSectional("sectional3");
        const auto fourth = entry.GetSectional("sectional4");
        params.series3 = SectionSeries{third.first, third.second};
        params.series4 = SectionSeries{fourth.first, fourth.second};
    }
    return std::make_unique<SectionalGauge>(std::move(params));
}

std::unique_ptr<Button> OManager::GetButton(const std::string& section, const std::string& key,
                                            const std::optional<std::string>& label,
                                            const std::optional<std::string>& helpStr) const {
    const WidgetEntry entry = reader_.ParseVarList(section, key);
    Require(entry, {"img", "anchor"});
    ButtonParams params;
    params.tag = key;
    params.images = entry.GetImages("img");
    params.anchor = entry.GetPoint("anchor");
    // Text properties are demanded only for a labelled button, so picture-only entries may omit
    // them. An empty label still counts as a label.
    if (label) {
        Require(entry, {"fontPos", "font"});
        params.fontPos = entry.GetPoint("fontPos");
        // Reads a list of fonts, where the gauges read a single one.
        params.font = entry.GetFonts("font");
        params.fontVal = label;
    }
    params.transition =
        TransitionFromText(entry.Has("type") ? entry.GetText("type") : std::string());
    // The entry's "altImg" serves as the picture for the locked state; without it the optional
    // stays empty.
    params.lockedImg = FirstImage(entry, "altImg");
    params.helpText = helpStr;
    return std::make_unique<Button>(std::move(params));
}

std::unique_ptr<CBox>
OManager::GetComboBox(const std::string& section, const std::string& key,
                      const std::optional<std::string>& label, std::vector<std::string> choices,
                      std::variant<std::monostate, int, std::string> def) const {
    const WidgetEntry entry = reader_.ParseVarList(section, key);
    Require(entry, {"anchor", "listHeight"});
    const std::string arrows = reader_.Get(section, "ARROW_IMG");
    // ARROW_IMG is a bare list of names, but SplitVarList expects named properties. The made-up
    // name "a" turns it into one property, whose items are the names; the "a" itself is not used
    // again.
    const auto names = SplitVarList("a:" + arrows).front().items;
    if (names.size() != 2) {
        throw Error("skin key \"ARROW_IMG\" of section \"" + section +
                    "\" needs two image names: up arrow, down arrow");
    }
    // Order matters: the first name is the up arrow, the second the down arrow.
    const std::pair<Picture, Picture> arrowImg{reader_.FindPlainImage(section, names[0]),
                                               reader_.FindPlainImage(section, names[1])};
    if (const auto* index = std::get_if<int>(&def); index != nullptr && *index == 0) {
        def = 0;
    }
    // The label position falls back to "w". Choices and default are moved into the box, so neither
    // may be used after this call.
    auto box = std::make_unique<CBox>(key, label, std::move(choices), entry.GetPoint("anchor"),
                                      entry.Has("labelPos") ? entry.GetText("labelPos") : "w",
                                      ParseInt(entry.GetText("listHeight")), arrowImg,
                                      FirstImage(entry, "altImg"), std::move(def));
    if (entry.Has("width")) {
        box->SetWidth(ParseInt(entry.GetText("width")));
    }
    return box;
}

std::unique_ptr<TBox>
OManager::GetTextBox(const std::string& section, const std::string& key,
                     const std::optional<std::string>& label, TBox::StepFunction step,
                     std::optional<Point> range,
                     std::variant<std::monostate, int, std::string> def) const {
    const WidgetEntry entry = reader_.ParseVarList(section, key);
    Require(entry, {"anchor", "labelPos"});
    // The default may come as a number or as text: none gives 0, the number 25 is taken directly,
    // and the text "25" is parsed to 25.
    int value = 0;
    if (const auto* number = std::get_if<int>(&def)) {
        value = *number;
    } else if (const auto* text = std::get_if<std::string>(&def)) {
        value = ParseInt(*text);
    }
    // Without a range from the caller the box runs from 0 to 100. The step function is moved in
    // and may be empty.
    auto box = std::make_unique<TBox>(label, entry.GetPoint("anchor"), entry.GetText("labelPos"),
                                      value, range.value_or(Point{0, 100}), std::move(step));
    // The constructor is not given the key, so the tag is set afterwards.
    box->SetTag({key});
    if (entry.Has("width")) {
        box->SetWidth(ParseInt(entry.GetText("width")));
    }
    return box;
}

std::unique_ptr<Widget> OManager::GetString(const std::string& section, const std::string& key,
                                            const std::string& text) const {
    const WidgetEntry entry = reader_.ParseVarList(section, key);
    Require(entry, {"anchor"});
    const Point anchor = entry.GetPoint("anchor");
    // The entry decides the class: with "font" any text can be shown, and "corner" falls back to
    // "NW".
    if (entry.Has("font")) {
        return std::make_unique<TextString>(Tags{key}, anchor, entry.GetFont("font"),
                                            entry.Has("corner") ? entry.GetText("corner") : "NW",
                                            text);
    }
    // A bitmap font shows a number, so the text has to parse as an integer here, for example "42".
    return std::make_unique<BmpFont>(Tags{key}, ParseInt(text), entry.GetText("bmpFont"), ".qmon",
                                     anchor);
}

std::unique_ptr<StaticImage> OManager::GetImage(const std::string& section,
                                                const std::string& key) const {
    const WidgetEntry entry = reader_.ParseVarList(section, key);
    // Both properties are mandatory, since the widget consists of nothing but a picture at a
    // point.
    Require(entry, {"img", "anchor"});
    return std::make_unique<StaticImage>(Tags{key}, entry.GetImage("img"),
                                         entry.GetPoint("anchor"));
}

} // namespace qmon::ui
