// The layout: every widget lies inside its window or page, in English, in German and with
// the larger double-byte fonts; no two clickable widgets shown together overlap, and no
// text runs into one.

#include "skin_model.h"
#include "skin_support.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <optional>

namespace qmon::skin::test {
namespace {

// The framework styles the real combo boxes and counters to about these sizes (Arial 8
// entries, one arrow button); the skin leaves at least this much room for them.
constexpr QSize kComboBox(150, 22);
constexpr QSize kCounter(52, 22);

QPoint Anchor(const std::vector<Property>& props) {
    const auto [x, y] = ParseXY(FindProperty(props, "anchor")->items.at(0));
    return {x, y};
}

struct Lang {
    std::string name;
    std::string locale;
    bool german;
    bool dbcs;
};
const Lang kLanguages[] = {{"English", "", false, false},
                           {"German", "de_DE", true, false},
                           {"double-byte", "", false, true}};

// The rectangle a widget occupies, or nothing for a text (measured separately).
std::optional<QRect> WidgetRect(const std::string& section, const KeySpec& k,
                                const std::string& locale) {
    const auto props = Props(section, k.key);
    const QPoint at = Anchor(props);
    if (k.type == "COMBOBOX") {
        return QRect(at, kComboBox);
    }
    if (k.type == "TEXTBOX") {
        return QRect(at, kCounter);
    }
    if (k.type == "STRING") {
        return std::nullopt;
    }
    const QImage image = ShownImage(section, FindProperty(props, "img")->items.at(0), locale);
    QRect r(at, image.size());
    if (k.type == "SLIDER") {
        // The knob runs from the bar's start to its end plus its own width.
        const auto [bx, by] = ParseXY(FindProperty(props, "barPos")->items.at(0));
        const QImage bar = PlainImage(section, Cfg().Require(section, "SLIDER_BAR"));
        const QImage knob = PlainImage(section, FindProperty(props, "btnImg")->items.at(0));
        const int top = at.y() + by + bar.height() - knob.height() / 2;
        r = r.united(QRect(at.x() + bx, top, bar.width() + knob.width(), knob.height()));
    }
    return r;
}

bool Interactive(const KeySpec& k) {
    return k.type == "BUTTON" || k.type == "SLIDER" || k.type == "COMBOBOX" || k.type == "TEXTBOX";
}

QFont FontFor(const std::string& section, const std::string& font_key, bool dbcs) {
    const std::string d = SubstituteFont(ReadFont(section, font_key).description, dbcs);
    QFont f;
    const QStringList words = QString::fromStdString(d).split(' ', Qt::SkipEmptyParts);
    QString family;
    for (const QString& w : words) {
        bool number = false;
        const int size = w.toInt(&number);
        if (number) {
            f.setPointSize(size);
        } else if (w == "bold") {
            f.setBold(true);
        } else {
            family += (family.isEmpty() ? "" : " ") + w;
        }
    }
    f.setFamily(family);
    return f;
}

// The rectangle a string's text covers, placed by its corner.
QRect TextRect(const std::string& section, const std::vector<Property>& props,
               const std::string& text, bool dbcs) {
    const QFont f = FontFor(section, FindProperty(props, "font")->items.at(0), dbcs);
    const QFontMetrics m(f);
    const QStringList lines = QString::fromStdString(text).split('\n');
    int w = 0;
    for (const QString& l : lines) {
        w = std::max(w, m.horizontalAdvance(l));
    }
    QRect r(QPoint(0, 0), QSize(w, m.height() * int(lines.size())));
    const QPoint at = Anchor(props);
    const Property* corner = FindProperty(props, "corner");
    const std::string c = corner ? corner->items.at(0) : "NW";
    if (c == "NE") {
        r.moveTopRight(at);
    } else if (c == "SW") {
        r.moveBottomLeft(at);
    } else if (c == "SE") {
        r.moveBottomRight(at);
    } else if (c == "CENTER") {
        r.moveCenter(at);
    } else {
        r.moveTopLeft(at);
    }
    return r;
}

struct Placed {
    std::string name; // "<section>: <key>" and, for texts, the text
    QRect rect;
    std::string section;
    std::string key;
};

bool ShownWith(const Placed& a, const Placed& b) {
    return a.section != b.section || (a.key != b.key && !Exclusive(a.key, b.key));
}

// The clickable widgets and the texts of a set of pages shown together.
void Collect(const std::vector<std::string>& sections, const Lang& lang,
             std::vector<Placed>& clickable, std::vector<Placed>& texts) {
    for (const auto& section : sections) {
        for (const auto& k : SectionOf(section).keys) {
            const std::string name = section + ": " + k.key;
            if (Interactive(k)) {
                clickable.push_back({name, *WidgetRect(section, k, lang.locale), section, k.key});
            }
            if (k.type != "STRING" || k.texts.empty()) {
                continue;
            }
            const auto props = Props(section, k.key);
            if (!FindProperty(props, "font")) {
                continue;
            }
            for (const auto& t : k.texts) {
                const std::string shown = lang.german && k.translated ? German(t) : t;
                texts.push_back({name + " \"" + shown + "\"",
                                 TextRect(section, props, shown, lang.dbcs), section, k.key});
            }
        }
    }
}

TEST(SkinLayout, WidgetsLieInsideTheirWindowOrPage) {
    for (const Lang& lang : kLanguages) {
        SCOPED_TRACE(lang.name);
        for (const auto& s : Sections()) {
            for (const auto& k : s.keys) {
                const auto props = Props(s.section, k.key);
                const std::string name = s.section + ": " + k.key;
                EXPECT_TRUE(s.area.contains(Anchor(props))) << name;
                if (const auto r = WidgetRect(s.section, k, lang.locale)) {
                    EXPECT_TRUE(s.area.contains(*r)) << name << " " << r->x() << "," << r->y()
                                                     << " " << r->width() << "x" << r->height();
                }
            }
            std::vector<Placed> clickable;
            std::vector<Placed> texts;
            Collect({s.section}, lang, clickable, texts);
            for (const auto& t : texts) {
                EXPECT_TRUE(s.area.contains(t.rect))
                    << t.name << " runs out of its page: " << t.rect.x() << "," << t.rect.y() << " "
                    << t.rect.width() << "x" << t.rect.height();
            }
        }
    }
}

TEST(SkinLayout, ClickableWidgetsShownTogetherNeitherOverlapNorHideUnderText) {
    for (const Lang& lang : kLanguages) {
        SCOPED_TRACE(lang.name);
        for (const auto& shown : ShownTogether()) {
            std::vector<Placed> clickable;
            std::vector<Placed> texts;
            Collect(shown, lang, clickable, texts);
            for (size_t i = 0; i < clickable.size(); ++i) {
                for (size_t j = i + 1; j < clickable.size(); ++j) {
                    EXPECT_FALSE(ShownWith(clickable[i], clickable[j]) &&
                                 clickable[i].rect.intersects(clickable[j].rect))
                        << clickable[i].name << " overlaps " << clickable[j].name;
                }
                for (const auto& t : texts) {
                    EXPECT_FALSE(ShownWith(clickable[i], t) && clickable[i].rect.intersects(t.rect))
                        << t.name << " runs into " << clickable[i].name;
                }
            }
        }
    }
}

// Texts that stand on one page must not run into each other either (the alternative texts
// of one key, shown one at a time, are not compared with each other).
TEST(SkinLayout, TextsOfOnePageKeepApart) {
    for (const Lang& lang : kLanguages) {
        SCOPED_TRACE(lang.name);
        for (const auto& s : Sections()) {
            std::vector<Placed> unused;
            std::vector<Placed> texts;
            Collect({s.section}, lang, unused, texts);
            for (size_t i = 0; i < texts.size(); ++i) {
                for (size_t j = i + 1; j < texts.size(); ++j) {
                    EXPECT_FALSE(ShownWith(texts[i], texts[j]) &&
                                 texts[i].rect.intersects(texts[j].rect))
                        << texts[i].name << " runs into " << texts[j].name;
                }
            }
        }
    }
}

// True when nothing is painted over the background's vertical gradient in `area`: every
// row of it is one colour.
bool Bare(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != image.pixel(area.left(), y)) {
                return false;
            }
        }
    }
    return true;
}

// A note the program shows in a window stands where the background has nothing painted:
// the monitor-only note in the preset strip's place, the fan tray's read-only note beside
// its title.
TEST(SkinLayout, NotesStandOnBareBackground) {
    struct Note {
        const char* section;
        const char* background;
        const char* key;
        std::string text;
    };
    const Note notes[] = {
        {"Monitor", "MONITOR_ONLY_BKGD_IMG", "MONITOR_ONLY_STR",
         "Monitor only: this PC's firmware cannot be changed here."},
        {"FanTray", "BKGD_IMG", "FANS_LOCKED_STR", "Read only"},
    };
    for (const Note& n : notes) {
        for (const Lang& lang : kLanguages) {
            SCOPED_TRACE(std::string(n.key) + " " + lang.name);
            const QImage background =
                ShownImage(n.section, Cfg().Require(n.section, n.background), lang.locale);
            ASSERT_FALSE(background.isNull());
            const QRect text = TextRect(n.section, Props(n.section, n.key),
                                        lang.german ? German(n.text) : n.text, lang.dbcs);
            EXPECT_TRUE(background.rect().contains(text))
                << "note at " << text.x() << "," << text.y();
            EXPECT_TRUE(Bare(background, text));
        }
    }
    // The main window's full background has a caption under the monitor-only note's place:
    // the check sees captions.
    const QImage full = PlainImage("Monitor", Cfg().Require("Monitor", "BKGD_IMG"));
    EXPECT_FALSE(Bare(
        full, TextRect("Monitor", Props("Monitor", "MONITOR_ONLY_STR"), notes[0].text, false)));
}

// A board without firmware setup builds no clock, timing, voltage or preset widgets: its
// background shows no cards for them.
TEST(SkinLayout, TheMonitorOnlyBackgroundHasNoEmptyCards) {
    const std::vector<std::vector<std::string>> unbuilt = {
        {"BUS_SPEED", "FSB_GAUGE", "MEM_GAUGE", "PCIE_STATUS", "PCI_STATUS", "MEMORY_TIMINGS",
         "TRAS_STATUS", "CL_STATUS", "TRCD_STATUS", "TRP_STATUS"},
        {"VOLTAGE", "CPU_VOLT_STATUS", "DDR2_VOLT_STATUS", "MCH_VOLT_STATUS", "FSB_VOLT_STATUS"}};
    for (const Lang& lang : kLanguages) {
        SCOPED_TRACE(lang.name);
        const QImage background =
            ShownImage("Monitor", Cfg().Require("Monitor", "MONITOR_ONLY_BKGD_IMG"), lang.locale);
        ASSERT_FALSE(background.isNull());
        for (const auto& keys : unbuilt) {
            QRect cards;
            for (const std::string& key : keys) {
                const KeySpec card{key, "IMG", false, {}, true};
                cards = cards.united(*WidgetRect("Monitor", card, lang.locale));
            }
            // A card reaches 10 pixels beyond its widgets.
            EXPECT_TRUE(Bare(background, cards.adjusted(-10, -10, 10, 10))) << keys.front();
        }
    }
}

} // namespace
} // namespace qmon::skin::test
