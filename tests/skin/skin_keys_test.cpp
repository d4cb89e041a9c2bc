// Every section and key the windows build is in QMON.cfg with the properties its widget
// type requires, and every picture it names exists and opens.

#include "skin_model.h"
#include "skin_support.h"

#include "platform/error.h"

#include <QColor>
#include <QFile>

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

namespace qmon::skin::test {
namespace {

// Checks the skin's configuration and pictures against the model's list of sections and keys.
// Entries are split into properties, CheckItems tests each property's values and collects the
// picture names they imply, and RequiredOf says which properties a widget must have. AllPictures
// joins those names with the directly named ones, so that a later test can open each picture. The
// remaining tests look at the pixels and fonts themselves: sizes, opaque corners, button outlines
// and font families. Faults found by CheckItems are gathered as text, so one run can report
// several.
bool Has(const std::vector<Property>& props, const char* name) {
    return FindProperty(props, name) != nullptr;
}

// Checks one property's items by the kind the reader converts it to; adds to `errors`.
void CheckItems(const std::string& section, const Property& p, std::vector<std::string>& errors,
                std::set<std::string>& images) {
    const std::string& n = p.name;
    // Conversions and at() report bad or missing values by throwing. The catch below turns that
    // into an error text, so one bad property does not end the whole test. The rest of that
    // property's items go unchecked, but picture names inserted before the throw stay in `images`.
    try {
        if (n == "anchor" || n == "fontPos" || n == "fontPos2" || n == "barPos") {
            for (const auto& item : p.items) {
                // The result is dropped on purpose: here only an exception matters.
                ParseXY(item);
            }
        } else if (n == "range") {
            const auto [low, high] = ParseRange(p.items.at(0));
            // Equal ends are refused too: a range from 20 to 20 counts as empty.
            if (high <= low) {
                errors.push_back("empty range " + p.items[0]);
            }
        } else if (n == "img" || n == "btnImg" || n == "altImg" || n == "altBtnImg") {
            for (const auto& item : p.items) {
                // "None" marks a place without a picture, so it must not be looked for on disk.
                if (item != "None") {
                    images.insert(item);
                }
            }
        } else if (n == "bmpFont" || n == "bmpFont2") {
            // One font name stands for 129 pictures: ten digits for each of the three infixes,
            // then _k_1 to _k_99. A font F gives F_o_0 to F_h_9 here; the _k_ series below has no
            // picture 0.
            for (const char* pos : {"_o_", "_t_", "_h_"}) {
                for (int d = 0; d <= 9; ++d) {
                    images.insert(p.items.at(0) + pos + std::to_string(d));
                }
            }
            for (int k = 1; k <= 99; ++k) {
                images.insert(p.items.at(0) + "_k_" + std::to_string(k));
            }
        } else if (n.rfind("sectional", 0) == 0) {
            // The first item is the name stem and the second the number of pictures. Reading item
            // 1 with at() first proves that item 0 exists for the plain index below. A stem S with
            // 3 pictures gives S_1, S_2 and S_3.
            const int pictures = ParseNumber(p.items.at(1));
            if (pictures < 2) {
                errors.push_back("sectional series with fewer than two pictures");
            }
            for (int k = 1; k <= pictures; ++k) {
                images.insert(p.items[0] + "_" + std::to_string(k));
            }
        } else if (n == "font" || n == "font2") {
            for (const auto& item : p.items) {
                const FontEntry f = ReadFont(section, item);
                if (!QColor::isValidColorName(QString::fromStdString(f.colour))) {
                    errors.push_back("font " + item + " has no valid colour");
                }
            }
        } else if (n == "orient") {
            // at(0) is evaluated first and throws on an empty list, so the unchecked [0] after it
            // is reached only when an item exists. The branches below rely on the same order.
            if (p.items.at(0) != "LtoR" && p.items[0] != "RtoL") {
                errors.push_back("orient " + p.items[0]);
            }
        } else if (n == "numType") {
            if (p.items.at(0) != "FP1" && p.items[0] != "FP2") {
                errors.push_back("numType " + p.items[0]);
            }
        } else if (n == "type") {
            static const std::set<std::string> kinds = {"ONESTATE", "TWOSTATE", "RADIO",
                                                        "CHECKBOX"};
            if (kinds.count(p.items.at(0)) == 0) {
                errors.push_back("button type " + p.items[0]);
            }
        } else if (n == "corner") {
            static const std::set<std::string> corners = {"NW", "NE", "SW", "SE", "CENTER"};
            if (corners.count(p.items.at(0)) == 0) {
                errors.push_back("corner " + p.items[0]);
            }
        } else if (n == "labelPos") {
            // Only the first letter counts, in either case, so "North" passes as n. An empty item
            // throws in the inner at(0) and is reported by the catch.
            if (std::string("nswe").find(char(std::tolower(p.items.at(0).at(0)))) ==
                std::string::npos) {
                errors.push_back("labelPos " + p.items[0]);
            }
        } else if (n == "listHeight") {
            if (ParseNumber(p.items.at(0)) < 1) {
                errors.push_back("listHeight below 1");
            }
        } else if (n == "width") {
            if (ParseNumber(p.items.at(0)) < 1) {
                errors.push_back("width below 1");
            }
        } else {
            // Unknown names are errors, which catches misspelt properties. A property newly added
            // to the skin therefore needs a branch in this chain.
            errors.push_back("property the reader does not use: " + n);
        }
    } catch (const std::exception& e) {
        errors.push_back(n + ": " + e.what());
    }
}

// Starts from a copy of the type's fixed list and adds what the widget's label flag and its
// present properties call for. The result may name a property twice, which does no harm because
// the caller merely looks each one up. A type absent from the table throws from required.at, so a
// new widget type needs a row here.
std::vector<std::string> RequiredOf(const KeySpec& k, const std::vector<Property>& props) {
    static const std::map<std::string, std::vector<std::string>> required = {
        {"GAUGE", {"anchor", "fontPos", "barPos"}},
        {"STATUS", {"anchor", "font", "fontPos", "img"}},
        {"TEMPERATURE", {"anchor", "font", "fontPos", "img", "barPos", "range", "orient"}},
        {"SLIDER",
         {"anchor", "font", "fontPos", "img", "altImg", "barPos", "orient", "range", "btnImg",
          "altBtnImg"}},
        {"SECTIONAL", {"anchor", "img", "fontPos", "sectional", "range", "bmpFont"}},
        {"BUTTON", {"img", "anchor"}},
        {"COMBOBOX", {"anchor", "listHeight"}},
        {"TEXTBOX", {"anchor", "labelPos"}},
        {"STRING", {"anchor"}},
        {"IMG", {"img", "anchor"}},
    };
    std::vector<std::string> r = required.at(k.type);
    if (k.labelled) {
        r.push_back("fontPos");
        r.push_back("font");
    }
    // These two types may use either kind of font; bmpFont becomes compulsory only when font is
    // absent.
    if ((k.type == "GAUGE" || k.type == "STRING") && !Has(props, "font")) {
        r.push_back("bmpFont");
    }
    // The three second-series properties belong together: having bmpFont2 or sectional2 makes the
    // whole group required. fontPos2 alone does not trigger it.
    if (k.type == "SECTIONAL" && (Has(props, "bmpFont2") || Has(props, "sectional2"))) {
        r.insert(r.end(), {"bmpFont2", "fontPos2", "sectional2"});
    }
    // The third and fourth series come as a pair and need the second. If sectional3 stands alone,
    // sectional4 and sectional2 are both reported missing.
    if (k.type == "SECTIONAL" && (Has(props, "sectional3") || Has(props, "sectional4"))) {
        r.insert(r.end(), {"sectional3", "sectional4", "sectional2"});
    }
    return r;
}

// Every image name the skin uses, with the section whose BASE_DIR it lies under.
std::set<std::pair<std::string, std::string>> AllPictures(std::vector<std::string>& errors) {
    // Pairs keep equal names from different sections apart, since they can lie in different
    // directories, while repeated use within one section collapses to a single entry.
    std::set<std::pair<std::string, std::string>> all;
    for (const auto& s : Sections()) {
        std::set<std::string> images;
        for (const auto& k : s.keys) {
            const auto value = Cfg().Get(s.section, k.key);
            // An absent key is skipped here because the test for sections and keys reports it.
            if (!value) {
                continue;
            }
            for (const auto& p : SplitEntry(*value)) {
                CheckItems(s.section, p, errors, images);
            }
        }
        for (const auto& key : s.image_keys) {
            images.insert(Cfg().Require(s.section, key));
        }
        for (const auto& key : s.image_list_keys) {
            for (const auto& n : ImageNames(s.section, key)) {
                images.insert(n);
            }
        }
        for (const auto& name : images) {
            all.insert({s.section, name});
        }
    }
    return all;
}

TEST(SkinKeys, EverySectionHasEveryKeyTheWindowsBuild) {
    for (const auto& s : Sections()) {
        // A missing section ends the test, since nothing below could be read from it. Missing keys
        // use EXPECT instead, so one run lists them all.
        ASSERT_TRUE(Cfg().HasSection(s.section)) << s.section;
        EXPECT_TRUE(Cfg().Get(s.section, "BASE_DIR")) << s.section;
        for (const auto& k : s.keys) {
            EXPECT_TRUE(Cfg().Get(s.section, k.key)) << s.section << ": " << k.key;
        }
        for (const auto& key : s.image_keys) {
            EXPECT_TRUE(Cfg().Get(s.section, key)) << s.section << ": " << key;
        }
        for (const auto& key : s.image_list_keys) {
            // The key has to exist before ImageNames reads its list on the next line.
            ASSERT_TRUE(Cfg().Get(s.section, key)) << s.section << ": " << key;
            EXPECT_EQ(ImageNames(s.section, key).size(), 2u) << s.section << ": " << key;
        }
    }
    // The bar and marker keys that the gauge constructors read from their section.
    for (const auto& [section, key] :
         std::vector<std::pair<std::string, std::string>>{{"Monitor", "STATUS_GAUGE_BAR"},
                                                          {"Monitor", "TEMP_GAUGE_BAR"},
                                                          {"Monitor", "MIN_TEMP_MARKER"},
                                                          {"Monitor", "MAX_TEMP_MARKER"},
                                                          {"FanTray", "SLIDER_BAR"},
                                                          {"FanTray", "STATUS_GAUGE_BAR"}}) {
        EXPECT_TRUE(Cfg().Get(section, key)) << section << ": " << key;
    }
}

TEST(SkinKeys, WidgetEntriesParseWithTheirRequiredProperties) {
    for (const auto& s : Sections()) {
        for (const auto& k : s.keys) {
            const auto value = Cfg().Get(s.section, k.key);
            if (!value) {
                continue; // reported by the test above
            }
            SCOPED_TRACE(s.section + ": " + k.key);
            std::vector<Property> props;
            // The list is declared outside the macro because the statement inside it has its own
            // scope, and the checks below need the result.
            ASSERT_NO_THROW(props = SplitEntry(*value));
            for (const auto& name : RequiredOf(k, props)) {
                EXPECT_TRUE(Has(props, name.c_str())) << "missing " << name;
            }
            std::vector<std::string> errors;
            // CheckItems needs somewhere to put the names, but this test ignores them; opening the
            // pictures is left to the test that uses AllPictures.
            std::set<std::string> images;
            for (const auto& p : props) {
                CheckItems(s.section, p, errors, images);
            }
            EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
            if (k.type == "BUTTON") {
                EXPECT_EQ(FindProperty(props, "img")->items.size(), 9u) << "nine state pictures";
            }
            if (k.type == "SLIDER") {
                EXPECT_EQ(FindProperty(props, "btnImg")->items.size(), 9u);
                EXPECT_EQ(FindProperty(props, "altBtnImg")->items.size(), 9u);
            }
        }
    }
}

TEST(SkinKeys, EveryNamedPictureOpensAndItsGermanFormHasTheSameSize) {
    std::vector<std::string> errors;
    const auto pictures = AllPictures(errors);
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    // The floor keeps the loop from passing merely because few or no names were collected.
    ASSERT_GT(pictures.size(), 500u);
    int german = 0;
    for (const auto& [section, name] : pictures) {
        const QImage plain = PlainImage(section, name);
        ASSERT_FALSE(plain.isNull()) << section << ": picture " << name << " missing or unreadable";
        // A German form is optional, but when there is one it must load and match the plain size,
        // so that swapping the language leaves the widget's rectangle unchanged.
        if (const auto de = GermanImage(section, name)) {
            ++german;
            ASSERT_FALSE(de->isNull()) << "German " << name;
            EXPECT_EQ(de->size(), plain.size()) << "German " << name;
        }
    }
    // Without at least one German picture the comparison above would never have run.
    EXPECT_GE(german, 1);
}

TEST(SkinKeys, StartUpPicturesOpen) {
    const QImage splash(QMON_SKIN_ROOT "/grfx/splashscreen.bmp");
    ASSERT_FALSE(splash.isNull());
    EXPECT_GE(splash.width(), 200);
    // QImage can recognise a format by content, so a file of another type under a .bmp name could
    // still load. The first two bytes settle what it really is.
    QFile bmp(QMON_SKIN_ROOT "/grfx/splashscreen.bmp");
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_EQ(bmp.read(2), QByteArray("BM")); // a real bitmap file, as its name says
    EXPECT_FALSE(QImage(QMON_SKIN_ROOT "/QMON.ico").isNull());
}

TEST(SkinKeys, BackgroundsHaveTheWindowSizes) {
    for (const auto& w : Backgrounds()) {
        const QImage image = PlainImage(w.section, Cfg().Require(w.section, w.key));
        EXPECT_EQ(image.size(), QSize(w.width, w.height)) << w.section << ": " << w.key;
        // Just these two backgrounds have to be opaque. The top-left and bottom-right pixels are
        // sampled for it, not the whole picture.
        if (w.key == "BKGD_IMG" || w.key == "MONITOR_ONLY_BKGD_IMG") {
            // The window shows its canvas colour wherever the background is transparent.
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 255) << w.section;
            EXPECT_EQ(image.pixelColor(w.width - 1, w.height - 1).alpha(), 255) << w.section;
        }
    }
    // Drawers hide behind the main window when closed: the fan tray below the top 38 rows,
    // the terminal (half height while it starts to slide) below its visible 36-row strip.
    const QSize main = PlainImage("Monitor", Cfg().Require("Monitor", "BKGD_IMG")).size();
    const QSize tray = PlainImage("FanTray", Cfg().Require("FanTray", "BKGD_IMG")).size();
    const QSize term = PlainImage("TerminalTray", Cfg().Require("TerminalTray", "BKGD_IMG")).size();
    EXPECT_LE(tray.width(), main.width());
    // Sum of the tray's offset and its height: with a main window of 400 rows, a tray of up to 362
    // rows stays hidden.
    EXPECT_LE(38 + tray.height(), main.height());
    EXPECT_LE(term.width(), main.width());
    // Half the height less the visible strip must fit: a terminal of 600 rows needs 600 / 2 - 36 =
    // 264 rows of main window. The integer division rounds an odd height down.
    EXPECT_LE(term.height() / 2 - 36, main.height());
}

// The outline tracing takes the top-right pixel as key colour: it must be transparent,
// and every other pixel of that colour must lie outside one connected button shape.
TEST(SkinKeys, ButtonPicturesHaveOneShapeAgainstTheirKeyColour) {
    // Collects just the first picture of each listed property, and the set drops duplicates so
    // that a shared picture is flooded once per locale.
    std::set<std::pair<std::string, std::string>> normals;
    for (const auto& s : Sections()) {
        for (const auto& k : s.keys) {
            if (k.type != "BUTTON" && k.type != "SLIDER") {
                continue;
            }
            const auto props = Props(s.section, k.key);
            for (const char* p : {"img", "btnImg", "altBtnImg"}) {
                if (const Property* prop = FindProperty(props, p)) {
                    normals.insert({s.section, prop->items.at(0)});
                }
            }
        }
    }
    for (const auto& [section, name] : normals) {
        for (const std::string locale : {"", "de_DE"}) {
            // Pixels are compared as whole 32-bit values including alpha. A fully transparent
            // pixel whose colour differs from the key therefore counts as part of the shape.
            const QImage image =
                ShownImage(section, name, locale).convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(image.isNull()) << name;
            const QRgb key = image.pixel(image.width() - 1, 0);
            EXPECT_EQ(qAlpha(key), 0) << name;
            // Flood the shape from its first pixel (column by column) with 8-neighbours.
            std::vector<char> seen(size_t(image.width() * image.height()), 0);
            int shape = 0;
            int start = -1;
            // The break leaves only the inner loop; the test of start in this condition ends the
            // outer one. Until a pixel is found start is -1, which the assertion below reports as
            // a picture without a shape.
            for (int x = 0; x < image.width() && start < 0; ++x) {
                for (int y = 0; y < image.height(); ++y) {
                    if (image.pixel(x, y) != key) {
                        // Positions are stored row by row as one number. In a picture 20 wide, x 3
                        // and y 2 become 43, and the flood gets them back as 43 % 20 = 3 and 43 /
                        // 20 = 2.
                        start = y * image.width() + x;
                        break;
                    }
                }
            }
            ASSERT_GE(start, 0) << name << " has no shape";
            std::vector<int> stack = {start};
            seen[size_t(start)] = 1;
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                ++shape;
                const int x = at % image.width();
                const int y = at / image.width();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        // Without the bounds check, a neighbour at x -1 would turn into the index
                        // of the last pixel in the row above.
                        if (nx < 0 || ny < 0 || nx >= image.width() || ny >= image.height()) {
                            continue;
                        }
                        const int n = ny * image.width() + nx;
                        if (!seen[size_t(n)] && image.pixel(nx, ny) != key) {
                            // Marking on push rather than on pop puts each pixel on the stack
                            // once, so `shape` counts it once. The centre, dx and dy both 0, is
                            // already marked and drops out by itself.
                            seen[size_t(n)] = 1;
                            stack.push_back(n);
                        }
                    }
                }
            }
            int total = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    total += image.pixel(x, y) != key ? 1 : 0;
                }
            }
            // The flood reaches one connected group, while the total covers the whole picture.
            // With 500 shape pixels of which 480 were reached, 20 are detached. Pixels that touch
            // only at a corner count as connected.
            EXPECT_EQ(shape, total) << name << " (" << locale << ") has detached pixels";
        }
    }
}

TEST(SkinKeys, FontsNameFamiliesThatResolveAndHonourTheDoubleByteRules) {
    // Font descriptions are "Family size [bold]" with an Arial or Helvetica family, so that
    // the reader's double-byte substitutions reach every font of the skin.
    int fonts = 0;
    for (const auto& s : Sections()) {
        for (const auto& k : s.keys) {
            const auto props = Props(s.section, k.key);
            const Property* font = FindProperty(props, "font");
            if (!font) {
                continue;
            }
            for (const auto& item : font->items) {
                const FontEntry f = ReadFont(s.section, item);
                ++fonts;
                // The space in the prefix ends the family name: "Arial 8 bold" passes, while
                // "ArialNarrow 8" does not.
                EXPECT_TRUE(f.description.rfind("Arial ", 0) == 0 ||
                            f.description.rfind("Helvetica ", 0) == 0)
                    << item << ": " << f.description;
                // Passing true asks for the double-byte form, which must have lost its bold style
                // whatever the entry said.
                EXPECT_EQ(SubstituteFont(f.description, true).find(" bold"), std::string::npos);
            }
        }
    }
    // Keys without a font are skipped, so this count proves that the loop checked a real number of
    // entries.
    EXPECT_GT(fonts, 50);
}

} // namespace
} // namespace qmon::skin::test
