// QMON.cfg through the program's own skin reader and object manager: every key of every
// section builds its widget with the type the windows ask for, in English and German and
// with the double-byte fonts.

#include "skin_model.h"
#include "skin_support.h"

#include "ui/object_manager.h"
#include "ui/skin_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace qmon::skin::test {
namespace {

// The program reads its pictures relative to its working directory, the install root.
class SkinReader : public testing::Test {
protected:
    void SetUp() override {
        // The old directory must be saved before the change, since TearDown() needs it. The
        // working directory belongs to the whole process, so leaving it changed would affect later
        // tests in the same program.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(QMON_SKIN_ROOT);
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

// Fills only the arguments chosen for the widget type and leaves the others at their defaults, as
// for gauges, status fields and pictures. slider_look is used for sliders alone.
ui::ObjectArgs ArgsFor(const KeySpec& k, const std::string& slider_look) {
    ui::ObjectArgs args;
    if (k.type == "TEMPERATURE") {
        args.options = ui::Number(113);
        args.tempGaugeOffset = ui::Number(100);
    } else if (k.type == "SLIDER") {
        args.options = slider_look;
    } else if (k.type == "COMBOBOX") {
        args.options = std::vector<std::string>{"Default", "Auto"};
        args.defaultValue = 0;
    } else if (k.type == "TEXTBOX") {
        args.range = ui::Point{0, 110};
        // Has to lie within the range set above, here 45 between 0 and 110.
        args.defaultValue = 45;
    } else if (k.type == "BUTTON") {
        if (k.labelled) {
            args.str = "System";
        }
        args.helpStr = "Balloon help";
    } else if (k.type == "STRING") {
        // The frequency display gets digits when the skin gives it a bitmap font. Other strings
        // use their first listed text, or a filler word when the model knows none.
        const bool bitmap = FindProperty(Props(SectionOf("Monitor").section, "CPU_FREQ_DISP"),
                                         "bmpFont") != nullptr &&
                            k.key == "CPU_FREQ_DISP";
        args.str = bitmap ? "2933" : (k.texts.empty() ? "Text" : k.texts.front());
    }
    return args;
}

// Runs four times, for two font modes and two locales. Each run has its own reader and object
// manager, so no widgets are carried over into the counts. An ASSERT ends the whole test at once,
// while an EXPECT lets the remaining keys be checked.
TEST_F(SkinReader, ObjectManagerBuildsEveryKeyOfEverySection) {
    for (const int dbcs : {0, 1}) {
        for (const std::string locale : {"en_US", "de_DE"}) {
            SCOPED_TRACE(locale + (dbcs ? " double-byte" : ""));
            const ui::IniFile reader(dbcs, QMON_SKIN_CFG, locale);
            ui::OManager objects(reader);
            for (const auto& s : Sections()) {
                size_t built = 0;
                for (const auto& k : s.keys) {
                    // Sliders are built once for each look. Other types get a single empty look,
                    // so that the loop below still runs once for them.
                    const std::vector<std::string> looks =
                        k.type == "SLIDER" ? std::vector<std::string>{"norm", "alt"}
                                           : std::vector<std::string>{""};
                    for (const auto& look : looks) {
                        SCOPED_TRACE(s.section + ": " + k.key + " " + look);
                        ui::Widget* w = nullptr;
                        ASSERT_NO_THROW(
                            w = objects.AddObject(k.key, k.type, s.section, ArgsFor(k, look)));
                        ASSERT_NE(w, nullptr);
                        ++built;
                        // The expected position is parsed from the configuration by the test's own
                        // helpers, so a misreading in the program's reader shows up as a
                        // difference.
                        const auto [x, y] =
                            ParseXY(FindProperty(Props(s.section, k.key), "anchor")->items.at(0));
                        EXPECT_EQ(w->GetAnchor(), (ui::Point{x, y}));
                        if (k.type == "BUTTON") {
                            // The clickable outline traced from the normal picture.
                            const auto* b = dynamic_cast<ui::Button*>(w);
                            ASSERT_NE(b, nullptr);
                            const auto polygon = b->Polygon();
                            // The outline is a flat list of alternating x and y values, so 8
                            // numbers are four corners. ASSERT is needed because an empty outline
                            // would pass the loop below without checking anything.
                            ASSERT_GE(polygon.size(), 8u);
                            const QImage normal = ShownImage(
                                s.section, FindProperty(Props(s.section, k.key), "img")->items[0],
                                locale);
                            // The points are in window coordinates, so they are compared with the
                            // anchor plus the picture size. The far edge is excluded: with an
                            // anchor x of 10 and a width of 20, values from 10 to 29 pass.
                            for (size_t i = 0; i + 1 < polygon.size(); i += 2) {
                                EXPECT_GE(polygon[i], x);
                                EXPECT_LT(polygon[i], x + normal.width());
                                EXPECT_GE(polygon[i + 1], y);
                                EXPECT_LT(polygon[i + 1], y + normal.height());
                            }
                        }
                    }
                }
                // A slider's second look must add an object and not replace the first. The fan
                // tray has 29 keys, 8 of them sliders, so 37 objects are expected.
                EXPECT_EQ(objects.Objects(s.section).size(), built) << s.section;
            }
        }
    }
}

TEST_F(SkinReader, SectionPicturesAndFontsRead) {
    for (const int dbcs : {0, 1}) {
        const ui::IniFile reader(dbcs, QMON_SKIN_CFG, "de_DE");
        for (const auto& s : Sections()) {
            for (const auto& key : s.image_keys) {
                std::vector<ui::Picture> images;
                ASSERT_NO_THROW(images = reader.get_image(s.section, key))
                    << s.section << ": " << key;
                // A whole-image key must give exactly one picture. ASSERT protects the access to
                // images[0] on the next line.
                ASSERT_EQ(images.size(), 1u);
                EXPECT_FALSE(images[0].Image().isNull());
            }
        }
        EXPECT_EQ(reader.get_image("Monitor", "TEMP_GAUGE_BAR").size(), 2u);
        // The font names are listed from DEFAULT but looked up under Monitor, both by the reader
        // and by ReadFont(), so the two must resolve a name in the same way. Keys without the f_
        // prefix are not fonts and are skipped.
        for (const auto& key : Cfg().Keys("DEFAULT")) {
            if (key.rfind("f_", 0) != 0) {
                continue;
            }
            ui::FontRecord font;
            ASSERT_NO_THROW(font = reader.get_font("Monitor", key)) << key;
            EXPECT_FALSE(font.type.empty());
            EXPECT_EQ(font.color.front(), '#');
            // The reader's double-byte substitutions, as the skin's fonts expect them.
            const FontEntry entry = ReadFont("Monitor", key);
            EXPECT_EQ(font.type, SubstituteFont(entry.description, dbcs == 1)) << key;
            EXPECT_EQ(font.color, entry.colour) << key;
            if (dbcs == 1) {
                EXPECT_EQ(font.type.find(" bold"), std::string::npos) << key;
            }
        }
    }
}

// The reader keeps pictures in the display's pixel format; what matters is the pixels.
QImage Pixels(const QImage& image) {
    // QImage treats images of different formats as unequal even when they look the same, so both
    // sides are brought to one format first. Premultiplying also clears the colour of fully
    // transparent pixels, which then cannot cause a difference.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST_F(SkinReader, GermanLocaleFindsTheLocalizedPictures) {
    const ui::IniFile english(0, QMON_SKIN_CFG, "en_US");
    const ui::IniFile german(0, QMON_SKIN_CFG, "de_DE");
    // Three checks work together for each name. Equal sizes mean that the layout holds in both
    // languages, the inequality catches a silent fall back to the plain picture, and the last
    // comparison shows that the right German picture was found.
    for (const std::string name : {"cap_temp", "tray_bg", "tab_tune_4", "greyed_zone"}) {
        const QImage en = english.FindImage("Monitor", name).Image();
        const QImage de = german.FindImage("Monitor", name).Image();
        EXPECT_EQ(en.size(), de.size()) << name;
        EXPECT_NE(Pixels(en), Pixels(de)) << name << " looks the same in German";
        EXPECT_EQ(Pixels(de), Pixels(*GermanImage("Monitor", name))) << name;
    }
    // A picture without a German form falls back to the plain one.
    EXPECT_EQ(Pixels(german.FindImage("Monitor", "logo").Image()),
              Pixels(PlainImage("Monitor", "logo")));
}

} // namespace
} // namespace qmon::skin::test
