/*
 * Draws skin windows by following the configuration: a key's entry is split into properties, and
 * the properties present decide how the widget is drawn. Widgets makes that choice and passes
 * gauges to DrawSectional and DrawBarGauge, which in turn use DrawText and DrawBitmapNumber for
 * their numbers. Sample texts, values and active keys live in the object and are read while
 * drawing, so they must be set before Widgets runs. Anchors are canvas coordinates, and positions
 * inside a gauge are added to its anchor. Later drawing covers earlier drawing, so callers paint
 * backgrounds first.
 */
#include "skin/preview/composer.h"

#include "platform/error.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qmon::skin {

namespace {

// Reads a font written as family, size and style: "DejaVu Sans 9 bold" gives the family "DejaVu
// Sans", 9 points, bold. Words before the first number form the family; after it, "bold" is
// recognised and other words are ignored.
QFont FontOf(const std::string& description) {
    const QStringList words = QString::fromStdString(description).split(' ', Qt::SkipEmptyParts);
    QFont f;
    QString family;
    bool size_seen = false;
    for (const QString& w : words) {
        bool number = false;
        const int n = w.toInt(&number);
        if (number && !size_seen) {
            f.setPointSize(n);
            size_seen = true;
        } else if (!size_seen) {
            family += (family.isEmpty() ? "" : " ") + w;
        } else if (w == "bold") {
            f.setBold(true);
        }
    }
    f.setFamily(family);
    return f;
}

} // namespace

// The configuration is held by reference, so it must outlive the composer.
Composer::Composer(const SkinConfig& cfg, std::string root, std::string locale,
                   std::function<std::string(const std::string&)> translate)
    : cfg_(cfg), root_(std::move(root)), locale_(std::move(locale)),
      translate_(std::move(translate)) {}

// Tries the localized picture first: locale "de_DE" and name "combo_grey" give
// "de_DE/de_DE_combo_grey.qmon" below the base directory. A failed load yields a null image, which
// leads to the common picture, and a second failure throws. BASE_DIR must end in a slash, because
// the name is appended directly.
QImage Composer::Image(const std::string& section, const std::string& name) const {
    const std::string base = root_ + "/" + cfg_.Require(section, "BASE_DIR");
    if (!locale_.empty()) {
        QImage image(QString::fromStdString(base + locale_ + "/" + locale_ + "_" + name + ".qmon"));
        if (!image.isNull()) {
            return image;
        }
    }
    QImage image(QString::fromStdString(base + name + ".qmon"));
    if (image.isNull()) {
        throw Error("no picture " + name + " under " + base);
    }
    return image;
}

void Composer::Background(QImage& canvas, const std::string& section, const std::string& bg_key,
                          int x, int y) {
    // Qt allows one active painter per image, so the caller must not hold its own painter on the
    // canvas here or in Widgets and Report.
    QPainter p(&canvas);
    p.drawImage(x, y, Image(section, cfg_.Require(section, bg_key)));
}

void Composer::DrawText(QPainter& p, const std::string& section, const std::string& font_key, int x,
                        int y, const std::string& corner, const QString& text, bool centred) {
    // A widget's font property is not a font itself but the name of another key in the same
    // section, whose entry reads "font - colour". Splitting at the last dash keeps a hyphen in the
    // family name intact.
    const std::string entry = cfg_.Require(section, font_key);
    const size_t dash = entry.rfind('-');
    const QFont f = FontOf(Trim(entry.substr(0, dash)));
    p.setFont(f);
    p.setPen(QColor(QString::fromStdString(Trim(entry.substr(dash + 1)))));
    const QFontMetrics m(f);
    int w = 0;
    const QStringList lines = text.split('\n');
    // The box must be measured before it can be anchored: it is as wide as the widest line and as
    // high as all lines together.
    for (const QString& l : lines) {
        w = std::max(w, m.horizontalAdvance(l));
    }
    const int h = m.height() * int(lines.size());
    QRect r(x, y, w, h);
    // Centring wins over the corner, and "NW" or an unknown corner leaves the box with its top
    // left at (x, y). The point itself belongs to the box: a width of 40 with "NE" at x = 100
    // covers columns 61 to 100.
    if (centred || corner == "CENTER") {
        r.moveCenter(QPoint(x, y));
    } else if (corner == "NE") {
        r.moveTopRight(QPoint(x, y));
    } else if (corner == "SW") {
        r.moveBottomLeft(QPoint(x, y));
    } else if (corner == "SE") {
        r.moveBottomRight(QPoint(x, y));
    }
    // Lines of a multi-line text stay left-aligned within the box, even when the box as a whole is
    // centred.
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
}

void Composer::DrawBitmapNumber(QPainter& p, const std::string& section, const std::string& prefix,
                                int right, int top, int value) {
    const std::string base = root_ + "/" + cfg_.Require(section, "BASE_DIR") + prefix;
    int x = right;
    // For 1342 the pictures are _o_2, _t_4, _h_3 and _k_1. The thousands are not reduced to one
    // digit, so values must lie between 0 and 9999.
    const struct {
        const char* pos;
        int digit;
        bool shown;
    } digits[] = {{"_o_", value % 10, true},
                  {"_t_", value / 10 % 10, value >= 10},
                  {"_h_", value / 100 % 10, value >= 100},
                  {"_k_", value / 1000, value >= 1000}};
    // Digits go from right to left, which lets their pictures differ in width. Once one place is
    // not shown, no higher place is either, so the loop can stop. Zero still draws its ones digit.
    for (const auto& d : digits) {
        if (!d.shown) {
            break;
        }
        QImage image(QString::fromStdString(base + d.pos + std::to_string(d.digit) + ".qmon"));
        if (image.isNull()) {
            throw Error("missing digit picture " + base + d.pos + std::to_string(d.digit));
        }
        // Moving left before drawing makes `right` the column just past the last digit.
        x -= image.width();
        p.drawImage(x, top, image);
    }
}

void Composer::Report(QImage& canvas, const std::string& section, const std::string& hdr_key,
                      const std::string& str_key,
                      const std::vector<std::pair<std::string, std::string>>& fields, int dx,
                      int dy, int step) {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const auto hdr = SplitEntry(cfg_.Require(section, hdr_key));
    const auto str = SplitEntry(cfg_.Require(section, str_key));
    // The anchor and font properties are used without a null check, so both entries must have
    // them.
    const auto [hx, hy] = ParseXY(FindProperty(hdr, "anchor")->items[0]);
    const auto [sx, sy] = ParseXY(FindProperty(str, "anchor")->items[0]);
    int y = 0;
    for (const auto& [name, value] : fields) {
        // The field name is translated but the value is shown as given. With a step of 28, the
        // third field lies 56 pixels below the first.
        DrawText(p, section, FindProperty(hdr, "font")->items[0], hx, hy + y, "NW",
                 QString::fromStdString(translate_(name)), false);
        DrawText(p, section, FindProperty(str, "font")->items[0], sx + dx, sy + y + dy, "NW",
                 QString::fromStdString(value), false);
        y += step;
    }
}

// A sectional gauge: the series' section pictures over the background, then the numbers.
void Composer::DrawSectional(QPainter& p, const std::string& section,
                             const std::vector<Property>& props, int ax, int ay,
                             const std::vector<double>& vals) {
    // Gives null for a property that the entry lacks. The img, fontPos and bmpFont properties are
    // used unchecked, so a sectional gauge must have them.
    auto prop = [&](const char* n) { return FindProperty(props, n); };
    p.drawImage(ax, ay, Image(section, prop("img")->items[0]));
    const char* series[] = {"sectional", "sectional2", "sectional3", "sectional4"};
    for (int s = 0; s < 4; ++s) {
        const Property* sp = prop(series[s]);
        if (!sp) {
            continue;
        }
        const int n = ParseNumber(sp->items[1]);
        const double v = s < int(vals.size()) ? vals[s] : 0;
        // Takes the value as a percentage and picks one of n section pictures, counted from 1.
        // With n = 20, a value of 23 gives int(4.6) + 1 = 5; a value of 100 would give 21 and is
        // held at 20. Zero selects the first.
        const int target = std::min(n, int(v / 100.0 * n) + 1);
        const std::string file = root_ + "/" + cfg_.Require(section, "BASE_DIR") + sp->items[0] +
                                 "_" + std::to_string(target) + ".qmon";
        // The section goes at the gauge's own origin, with no offset. It is opened without the
        // localized lookup, and if it fails to load, nothing is drawn for it.
        p.drawImage(ax, ay, QImage(QString::fromStdString(file)));
    }
    const auto [fx, fy] = ParseXY(prop("fontPos")->items[0]);
    DrawBitmapNumber(p, section, prop("bmpFont")->items[0], ax + fx, ay + fy,
                     vals.empty() ? 0 : int(vals[0]));
    // The second number is optional, but fontPos2 must come with bmpFont2.
    if (prop("fontPos2")) {
        const auto [gx, gy] = ParseXY(prop("fontPos2")->items[0]);
        DrawBitmapNumber(p, section, prop("bmpFont2")->items[0], ax + gx, ay + gy,
                         vals.size() > 1 ? int(vals[1]) : 0);
    }
}

// A bar gauge or slider: the bar up to the value (with the hot part and the markers of a
// temperature), the knob of a slider, and the number.
void Composer::DrawBarGauge(QPainter& p, const std::string& section, const std::string& key,
                            const std::vector<Property>& props, int ax, int ay,
                            const std::vector<double>& vals, bool active) {
    auto prop = [&](const char* n) { return FindProperty(props, n); };
    // A knob picture is what makes a bar gauge a slider.
    const bool slider = prop("btnImg") != nullptr;
    const bool alt = slider && active; // "active" marks the alternate look here
    p.drawImage(ax, ay, Image(section, prop(alt ? "altImg" : "img")->items[0]));
    const auto [low, high] = ParseRange(prop("range")->items[0]);
    const auto [bx, by] = ParseXY(prop("barPos")->items[0]);
    const double number = vals.empty() ? 0 : vals[0];
    const double gauge = vals.size() > 1 ? vals[1] : number;
    const bool temp = cfg_.Get(section, "TEMP_GAUGE_BAR") && key.find("TEMP") != std::string::npos;
    QImage bar;
    if (slider) {
        bar = Image(section, cfg_.Require(section, "SLIDER_BAR"));
    } else if (temp) {
        // TEMP_GAUGE_BAR names two pictures separated by a comma: the normal bar first, then the
        // hot one.
        bar =
            Image(section, Trim(cfg_.Require(section, "TEMP_GAUGE_BAR")
                                    .substr(0, cfg_.Require(section, "TEMP_GAUGE_BAR").find(','))));
    } else {
        bar = Image(section, cfg_.Require(section, "STATUS_GAUGE_BAR"));
    }
    const int W = bar.width();
    // Scales the value to pixels: a 200-pixel bar with range 0 to 100 and a value of 62 gives 124.
    // Clamping keeps values outside the range within the bar. The two ends of the range must
    // differ, as their difference is the divisor.
    const int L = std::clamp(int(W * (gauge - low) / (high - low)), 0, W);
    if (temp) {
        const std::string both = cfg_.Require(section, "TEMP_GAUGE_BAR");
        const QImage hot = Image(section, Trim(both.substr(both.find(',') + 1)));
        const double point = vals.size() > 3 ? vals[3] : vals.size() > 2 ? vals[2] : 0.66 * high;
        const int cp = int(W * (point - low) / (high - low));
        if (L > cp) {
            // The normal part is cut so that the picture's right end meets the hot point. With W =
            // 200 and cp = 142, a length of 150 takes columns 58 to 199 and then the first 8
            // columns of the hot picture.
            p.drawImage(ax + bx, ay + by, bar.copy(W - cp, 0, cp, bar.height()));
            p.drawImage(ax + bx + cp, ay + by, hot.copy(0, 0, L - cp, hot.height()));
        } else {
            // Starting at the same source column as above keeps the pattern still while the length
            // changes.
            p.drawImage(ax + bx, ay + by, bar.copy(W - cp, 0, L, bar.height()));
        }
        for (int m = 0; m < 2; ++m) {
            const double mv = vals.size() > size_t(1 + m) ? vals[1 + m] : 0;
            if (mv <= 0) {
                continue;
            }
            const QImage marker = Image(
                section, cfg_.Require(section, m == 0 ? "MIN_TEMP_MARKER" : "MAX_TEMP_MARKER"));
            // Centres the marker on its value: at pixel 120, a 9-pixel marker starts at 116. It
            // overlaps the last two rows of the bar.
            const int mx = ax + bx + int(W * (mv - low) / (high - low) - marker.width() / 2);
            p.drawImage(mx, ay + by + bar.height() - 2, marker);
        }
    } else if (L > 0) {
        // Takes the right end of the picture, so that end sits at the value whatever the length.
        p.drawImage(ax + bx, ay + by, bar.copy(W - L, 0, L, bar.height()));
    }
    if (slider) {
        const Property* knobs = prop(alt ? "altBtnImg" : "btnImg");
        const QImage knob = Image(section, knobs->items[0]);
        // The knob's left edge starts where the filled part ends, and its middle lies on the bar's
        // lower edge.
        p.drawImage(ax + bx + L, ay + by + bar.height() - knob.height() / 2, knob);
    }
    const auto [fx, fy] = ParseXY(prop("fontPos")->items[0]);
    // For digit pictures fontPos is the right end and the top; for text it is the centre. Digits
    // cut off fractions while text rounds, so 61.6 shows as 61 or 62.
    if (prop("bmpFont")) {
        DrawBitmapNumber(p, section, prop("bmpFont")->items[0], ax + fx, ay + fy, int(number));
    } else {
        DrawText(p, section, prop("font")->items[0], ax + fx, ay + fy, "",
                 QString::number(std::lround(number)), true);
    }
}

void Composer::Widgets(QImage& canvas, const std::string& section,
                       const std::vector<std::string>& keys) {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const std::string& key : keys) {
        const auto props = SplitEntry(cfg_.Require(section, key));
        auto prop = [&](const char* n) { return FindProperty(props, n); };
        const auto [ax, ay] = ParseXY(prop("anchor")->items[0]);
        // Checking with count first avoids adding empty entries to the map. A key without samples
        // is drawn with no values and an empty text.
        const std::vector<double> vals = values_.count(key) ? values_[key] : std::vector<double>{};
        const bool active = std::find(active_.begin(), active_.end(), key) != active_.end();
        const std::string text = texts_.count(key) ? translate_(texts_[key]) : std::string();

        // The order of these tests matters: gauges also carry img, and many entries share fontPos
        // or font, so the more specific properties must be tested first. An entry that matches no
        // branch draws nothing.
        if (prop("sectional")) {
            DrawSectional(p, section, props, ax, ay, vals);
        } else if (prop("barPos")) {
            DrawBarGauge(p, section, key, props, ax, ay, vals, active);
        } else if (prop("listHeight") || (prop("labelPos") && !prop("img"))) {
            // Combo boxes and text boxes are drawn from plain shapes at fixed sizes, 150 or 50 by
            // 21. An entry with labelPos and a picture goes to the picture branch instead.
            const bool combo = prop("listHeight") != nullptr;
            const QRect r(ax, ay, combo ? 150 : 50, 21);
            p.fillRect(r, QColor("#3366FF"));
            p.setPen(QColor("#1F45C2"));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            QFont f("Arial");
            f.setPointSize(8);
            p.setFont(f);
            p.setPen(QColor(combo ? "#F5F5F5" : "#000000"));
            p.drawText(r.adjusted(5, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromStdString(text));
            if (combo) {
                const std::string arrows = cfg_.Require(section, "ARROW_IMG");
                // ARROW_IMG is a bare list of names, so a dummy property name is put in front to
                // let SplitEntry parse it. The list needs at least two names, as the second is
                // used.
                const auto items = SplitEntry("a: " + arrows)[0].items;
                p.fillRect(QRect(r.right() - 17, r.top() + 1, 17, 19), QColor("#3366FF"));
                p.drawImage(r.right() - 15, r.top() + 4, Image(section, items[1]));
            } else {
                p.fillRect(QRect(r.right() - 13, r.top() + 1, 13, 19), QColor("#6699FF"));
            }
        } else if (prop("img")) {
            const Property* im = prop("img");
            // Active buttons use the fifth picture and the fifth font. A shorter list falls back
            // to its first entry.
            const int state = active ? 4 : 0;
            const std::string name =
                im->items.size() > size_t(state) ? im->items[state] : im->items[0];
            p.drawImage(ax, ay, Image(section, name));
            if (prop("fontPos") && prop("font")) {
                const auto [fx, fy] = ParseXY(prop("fontPos")->items[0]);
                const Property* fonts = prop("font");
                const std::string font =
                    fonts->items.size() > size_t(state) ? fonts->items[state] : fonts->items[0];
                QString shown = QString::fromStdString(text);
                if (shown.isEmpty() && !vals.empty()) {
                    // Without a text the first value is shown, and a second value sets the
                    // decimals: {2.5, 1} gives "2.5" and {2933} gives "2933".
                    shown = QString::number(vals[0], 'f', vals.size() > 1 ? int(vals[1]) : 0);
                }
                DrawText(p, section, font, ax + fx, ay + fy, "", shown, true);
            }
        } else if (prop("bmpFont")) {
            // Here the anchor is the right end of the number, not its left.
            DrawBitmapNumber(p, section, prop("bmpFont")->items[0], ax, ay,
                             vals.empty() ? 0 : int(vals[0]));
        } else if (prop("font")) {
            const Property* corner = prop("corner");
            DrawText(p, section, prop("font")->items[0], ax, ay, corner ? corner->items[0] : "NW",
                     QString::fromStdString(text), false);
        }
    }
}

} // namespace qmon::skin
