// Terminal: window body, tab page, second-level screen, zone panel, greyed-out zone
// pictures, separators, greyed combo box and the preferences panel.

#include "skin/generator/art.h"

#include <QLinearGradient>

#include <cmath>

namespace qmon::skin {

namespace {

// The size of the terminal body. The preview places the 582 by 298 display at (9, 41) on it, which
// ends at x 591 and y 339 and so leaves 9 pixels on the right and at the bottom.
constexpr int kW = 600;
constexpr int kH = 348;

QImage TerminalBackground() {
    QImage image = Blank(kW, kH);
    QPainter p;
    BeginPainter(p, image);
    QLinearGradient g(0, 0, 0, kH);
    g.setColorAt(0, QColor(0x12, 0x15, 0x1B));
    g.setColorAt(1, QColor(0x0A, 0x0C, 0x10));
    p.fillRect(image.rect(), g);
    // The tab strip that stays visible above the main window.
    QLinearGradient band(0, 0, 0, 36);
    band.setColorAt(0, QColor(0x1E, 0x23, 0x2D));
    band.setColorAt(1, QColor(0x14, 0x17, 0x1E));
    p.fillRect(QRect(1, 1, kW - 2, 35), band);
    HLine(p, 1, kW - 2, 36, QColor(0x33, 0x66, 0xFF, 200));
    HLine(p, 1, kW - 2, 37, QColor(0x33, 0x66, 0xFF, 50));
    // Vent slots at the right end of the strip.
    for (int i = 0; i < 5; ++i) {
        // The slots start at x 540, 549, 558, 567 and 576, four pixels wide with five between
        // them. They fill rows 12 to 24, and the light line on row 25 forms their lower lip.
        p.fillRect(QRect(540 + i * 9, 12, 4, 13), QColor(0x0B, 0x0D, 0x11));
        HLine(p, 540 + i * 9, 543 + i * 9, 25, QColor(255, 255, 255, 20));
    }
    // Antialiasing goes off for the frame, because a one-pixel pen on whole coordinates would
    // otherwise smear over two pixel rows. drawRect paints its outline one pixel past the given
    // size, hence kW - 1 and kH - 1.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x2C, 0x34, 0x44));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, kW - 1, kH - 1);
    p.end();
    return image;
}

QImage Display() {
    QImage image = Blank(582, 298);
    QPainter p;
    BeginPainter(p, image);
    Card(p, QRect(0, 0, 582, 298), 6);
    // Side bar behind the tabs of the page.
    p.fillRect(QRect(1, 22, 103, 275), QColor(0x10, 0x13, 0x18));
    // The side bar fills columns 1 to 103, so this line closes it on the right, and the line on
    // row 21 closes it at the top. The preview puts the screen at (105, 22) of this picture, just
    // clear of both.
    VLine(p, 104, 22, 296, pal::kLine);
    HLine(p, 1, 580, 21, pal::kLine);
    p.end();
    return image;
}

QImage Screen() {
    QImage image = Blank(469, 268);
    QPainter p;
    BeginPainter(p, image);
    QLinearGradient g(0, 0, 0, 268);
    g.setColorAt(0, QColor(0x0D, 0x10, 0x15));
    g.setColorAt(1, QColor(0x09, 0x0B, 0x0F));
    CrispRoundRect(p, QRect(0, 0, 469, 268), 4, g, QColor(0x22, 0x29, 0x35));
    HLine(p, 4, 464, 1, QColor(0, 0, 0, 120));
    p.end();
    return image;
}

// The rules lie 40 pixels apart, the same step as the rows of GreyedZone, whose labels start 4
// pixels below each rule. Change the two together.
void ZoneRows(QPainter& p) {
    for (const int y : {18, 58, 98}) {
        HLine(p, 8, 412, y, QColor(0x24, 0x2B, 0x36));
    }
}

QImage Subtab() {
    QImage image = Blank(421, 150);
    QPainter p;
    BeginPainter(p, image);
    Card(p, QRect(0, 0, 421, 150), 5);
    ZoneRows(p);
    p.end();
    return image;
}

// The zone panel as it looks while the zone's fans are under manual control: rows faded,
// boxes empty, and a note that says where the fans are set.
QImage GreyedZone(bool tcc, bool german) {
    // Starting from the finished Subtab picture keeps the card and its rules the same in both
    // looks of the panel.
    QImage image = Subtab();
    QPainter p;
    BeginPainter(p, image);
    const QFont label = CaptionFont(10, true, 0.2);
    const QColor faint(0x3A, 0x42, 0x50);
    QStringList rows;
    if (german) {
        // Each list must hold three labels in the same order, since the loop below reads entries 0
        // to 2.
        rows = tcc ? QStringList{"Niedriger TCC-Offset:", "Hoher TCC-Offset:",
                                 "Alle Lüfter an bei TCC:"}
                   : QStringList{"Niedrige Temp.:", "Hohe Temp.:", "Alle Lüfter an bei:"};
    } else {
        rows = tcc ? QStringList{"Low TCC Offset:", "High TCC Offset:", "All Fans on TCC Offset:"}
                   : QStringList{"Low Temp:", "High Temp:", "All Fans on Temp:"};
    }
    for (int i = 0; i < 3; ++i) {
        // y becomes 22, 62 and 102, which puts the boxes at 40, 80 and 120. The last box ends on
        // row 141, inside the 150-pixel panel.
        const int y = 22 + 40 * i;
        Text(p, QRect(10, y, 200, 14), rows[i], label, faint);
        CrispRoundRect(p, QRect(10, y + 18, 52, 22), 3, QColor(0x12, 0x15, 0x1B),
                       QColor(0x25, 0x2B, 0x35));
    }
    // Note card.
    const QRect note(124, 34, 286, 84);
    // The note goes on after the rows because it overlaps them: label areas run to column 209 and
    // the note starts at 124. Its alpha of 235 lets the rules beneath show through faintly.
    CrispRoundRect(p, note, 6, QColor(0x10, 0x14, 0x1C, 235), QColor(0x33, 0x66, 0xFF, 160));
    p.fillRect(QRect(note.left() + 12, note.top() + 14, 3, 12), pal::kAccent);
    Text(p, QRect(note.left() + 22, note.top() + 10, 260, 20),
         german ? QStringLiteral("MANUELLER LÜFTERMODUS") : QStringLiteral("MANUAL FAN MODE"),
         CaptionFont(10, true, 1.2), pal::kText);
    // Without the word-wrap flag the sentences would stay on one line. The box is fixed at 262 by
    // 44 pixels, so any new wording has to fit it in both languages.
    Text(p, QRect(note.left() + 12, note.top() + 34, 262, 44),
         german ? QStringLiteral("Die Lüfter dieser Zone laufen mit der im Lüfterfach "
                                 "eingestellten Leistung. Schalten Sie dort auf AUTO, um die "
                                 "Grenzwerte zu bearbeiten.")
                : QStringLiteral("The fans of this zone run at the duty set in the fan tray. "
                                 "Switch them to AUTO there to edit these limits."),
         CaptionFont(10, false, 0), pal::kTextDim, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    p.end();
    return image;
}

QImage Separator(int w) {
    QImage image = Blank(w, 2);
    QPainter p;
    BeginPainter(p, image);
    HLine(p, 0, w - 1, 0, QColor(0x05, 0x06, 0x09));
    HLine(p, 0, w - 1, 1, QColor(0x2A, 0x31, 0x3D));
    p.end();
    return image;
}

QImage GreyCombo(bool german) {
    QImage image = Blank(140, 21);
    QPainter p;
    BeginPainter(p, image);
    CrispRoundRect(p, QRect(0, 0, 140, 21), 2, QColor(0x2A, 0x30, 0x3A), QColor(0x3A, 0x42, 0x50));
    Text(p, QRect(6, 0, 100, 21), german ? QStringLiteral("Standard") : QStringLiteral("Default"),
         CaptionFont(10, false, 0), QColor(0x7A, 0x83, 0x94));
    p.fillRect(QRect(121, 2, 17, 17), QColor(0x3A, 0x41, 0x4D));
    p.setPen(QPen(QColor(0x8A, 0x93, 0xA3), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The arrow runs from 126 to 133, centred on 129.5, the middle of the 17-pixel button that
    // starts at 121.
    p.drawPolyline(QPolygonF({QPointF(126, 8.5), QPointF(129.5, 12), QPointF(133, 8.5)}));
    p.end();
    return image;
}

QImage PciStatus() {
    QImage image = Blank(140, 21);
    QPainter p;
    BeginPainter(p, image);
    CrispRoundRect(p, QRect(0, 0, 140, 21), 2, pal::kWell, QColor(0x2A, 0x31, 0x3D));
    // Just the unit is painted here, the same in both languages, so PaintTerminal adds no German
    // version.
    Text(p, QRect(100, 0, 34, 21), QStringLiteral("MHz"), CaptionFont(8, true, 0.3),
         pal::kTextFaint, Qt::AlignRight | Qt::AlignVCenter);
    p.end();
    return image;
}

QImage PreferencePanel() {
    QImage image = Blank(566, 282);
    QPainter p;
    BeginPainter(p, image);
    QLinearGradient g(0, 0, 0, 282);
    g.setColorAt(0, QColor(0x0F, 0x12, 0x18));
    g.setColorAt(1, QColor(0x0A, 0x0C, 0x10));
    CrispRoundRect(p, QRect(0, 0, 566, 282), 4, g, QColor(0x22, 0x29, 0x35));
    // Faint product mark behind the name block.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x33, 0x66, 0xFF, 22));
    const QPointF c(510, 36);
    QPolygonF hex;
    for (int i = 0; i < 6; ++i) {
        // The 30-degree offset stands the hexagon on a corner: i = 1 gives 90 degrees and the
        // point (510, 62), i = 4 gives (510, 10). The mark thus stays above the line on row 69.
        const double a = (60.0 * i + 30.0) * 3.14159265358979 / 180.0;
        hex << QPointF(c.x() + 26 * std::cos(a), c.y() + 26 * std::sin(a));
    }
    p.drawPolygon(hex);
    HLine(p, 12, 553, 69, pal::kLine);
    HLine(p, 12, 553, 167, pal::kLine);
    p.end();
    return image;
}

} // namespace

// Pictures with translatable words painted into them are added twice under one name, and the rest
// once. A reader that looks for the localized file first, as Composer::Image does, then falls back
// to the common one.
void PaintTerminal(ImageSink& sink) {
    sink.Add("term_bg", TerminalBackground());
    sink.Add("term_display", Display());
    sink.Add("term_screen", Screen());
    sink.Add("term_subtab", Subtab());
    sink.Add("term_pref_panel", PreferencePanel());
    sink.Add("grey_bar", Separator(421));
    sink.Add("thin_bar", Separator(445));
    sink.Add("greyed_zone", GreyedZone(false, false));
    sink.AddGerman("greyed_zone", GreyedZone(false, true));
    sink.Add("greyed_zone_tcc", GreyedZone(true, false));
    sink.AddGerman("greyed_zone_tcc", GreyedZone(true, true));
    sink.Add("combo_grey", GreyCombo(false));
    sink.AddGerman("combo_grey", GreyCombo(true));
    sink.Add("pci_status", PciStatus());
}

} // namespace qmon::skin
