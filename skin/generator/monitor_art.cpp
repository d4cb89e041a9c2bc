// Main window: background, captions, gauge faces, bars, markers and the load meters.

#include "skin/generator/art.h"
#include "skin/generator/digits.h"

#include <QLinearGradient>
#include <QPolygonF>

#include <functional>

namespace qmon::skin {

namespace {

// Window size in pixels. The three card columns are placed by hand for this width: 12 + 196, 12 +
// 200, 12 + 196 and a last gap of 12 make 640.
constexpr int kW = 640;
constexpr int kH = 330;

// Paints the picture once per language and adds both when the texts differ.
void AddBoth(ImageSink& sink, const std::string& name, bool localized,
             const std::function<QImage(bool german)>& paint) {
    // The English picture is made in every case. The painter runs a second time only for a
    // localized picture, so a callback that ignores its argument belongs with false.
    sink.Add(name, paint(false));
    if (localized) {
        sink.AddGerman(name, paint(true));
    }
}

// `watchOnly`: the form for a board whose firmware is out of reach, which has no clock,
// timing, voltage or preset controls: only the temperature and system cards, and the footer
// free for the note saying so.
QImage MonitorBackground(bool german, bool watchOnly) {
    QImage image = Blank(kW, kH);
    QPainter p;
    BeginPainter(p, image);
    QLinearGradient g(0, 0, 0, kH);
    g.setColorAt(0, QColor(0x12, 0x15, 0x1B));
    g.setColorAt(1, QColor(0x0A, 0x0C, 0x10));
    p.fillRect(image.rect(), g);
    // Header band and its blue rule.
    QLinearGradient hg(0, 0, 0, 36);
    hg.setColorAt(0, QColor(0x1C, 0x21, 0x2B));
    hg.setColorAt(1, QColor(0x12, 0x15, 0x1B));
    // The band starts one pixel in, leaving room for the frame, and ends at row 35. The two rules
    // then take rows 36 and 37, the second one fainter.
    p.fillRect(QRect(1, 1, kW - 2, 35), hg);
    HLine(p, 1, kW - 2, 36, QColor(0x33, 0x66, 0xFF, 200));
    HLine(p, 1, kW - 2, 37, QColor(0x33, 0x66, 0xFF, 50));
    Text(p, QRect(340, 10, 44, 16), QStringLiteral("CPU"), CaptionFont(9, true, 1.0), pal::kTextDim,
         Qt::AlignLeft | Qt::AlignVCenter);
    // Cards.
    if (!watchOnly) {
        // All three columns end at y = 282 (204 + 78, 46 + 236 and 150 + 132), with 8 pixels
        // between stacked cards. Keep these sums equal when a card changes its height.
        Card(p, QRect(12, 46, 196, 150));
        Card(p, QRect(12, 204, 196, 78));
    }
    Card(p, QRect(220, 46, 200, 236));
    if (!watchOnly) {
        Card(p, QRect(432, 46, 196, 96));
    }
    Card(p, QRect(432, 150, 196, 132));
    // Footer: preset strip.
    HLine(p, 1, kW - 2, 289, pal::kLine);
    // The German word is one letter longer and is set one pixel smaller in the same 58-pixel box.
    // The divider at x = 214 goes away together with the presets, while the one at 381 stays in
    // both forms.
    if (!watchOnly) {
        Text(p, QRect(14, 296, 58, 26),
             german ? QStringLiteral("VORGABEN") : QStringLiteral("PRESETS"),
             CaptionFont(german ? 8 : 9, true, 1.0), pal::kTextDim,
             Qt::AlignLeft | Qt::AlignVCenter);
        VLine(p, 214, 298, 320, pal::kLine);
    }
    VLine(p, 381, 298, 320, pal::kLine);
    // Window frame.
    p.setRenderHint(QPainter::Antialiasing, false);
    // The background gradient also covers the edge pixels, so the frame has to come after it. With
    // antialiasing off the pen fills whole pixels instead of spreading over two half-covered rows.
    p.setPen(QColor(0x2C, 0x34, 0x44));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, kW - 1, kH - 1);
    p.end();
    return image;
}

// A gauge face with a label, a unit and a bar track with ticks.
QImage BarGaugeFace(int w, int h, const QString& label, const QString& unit, QRect track,
                    int ghost_digits, int digits_right, int label_width = 90) {
    // `digits_right` is an exclusive edge: four digits of 2 + 9 pixels make 44, so a value of 144
    // places them at x = 100 to 143. When `ghost_digits` is 0 that argument is not read and the
    // unit moves up to y = 3, level with the label.
    QImage image = Blank(w, h);
    QPainter p;
    BeginPainter(p, image);
    Well(p, QRect(0, 0, w, h));
    Text(p, QRect(8, 3, label_width, 12), label, CaptionFont(9, true, 0.8), pal::kTextDim);
    if (!unit.isEmpty()) {
        // Beside the digits' baseline when there are digits, else in the top corner.
        const int uy = ghost_digits > 0 ? 10 : 3;
        Text(p, QRect(w - 30, uy, 24, 12), unit, CaptionFont(8, true, 0.3), pal::kTextFaint,
             Qt::AlignRight | Qt::AlignVCenter);
    }
    if (ghost_digits > 0) {
        const DigitStyle ghost{9, 16, 3, 2, QColor(0, 0, 0, 0), QColor(0x38, 0xC8, 0xFF, 16)};
        const QImage g = SegmentText(QString(ghost_digits, QChar('8')), ghost);
        p.drawImage(digits_right - g.width(), 4, g);
    }
    p.fillRect(track, QColor(0x15, 0x1A, 0x22));
    HLine(p, track.left(), track.right(), track.top(), QColor(0, 0, 0, 140));
    for (int i = 0; i <= 10; ++i) {
        // Width minus one puts the last tick on the track's last pixel. For a track at x = 8, 160
        // wide, the ticks go from 8 over 87 (159 * 5 / 10 = 79) to 167.
        const int x = track.left() + (track.width() - 1) * i / 10;
        // QRect::bottom() is the last row inside the rectangle, so one blank row stays between
        // track and ticks. A track at y = 26, 6 high, has its bottom at 31: long ticks take rows
        // 33 to 35, short ones 33 and 34.
        VLine(p, x, track.bottom() + 2, track.bottom() + (i % 5 == 0 ? 4 : 3),
              QColor(0x2E, 0x36, 0x44));
    }
    p.end();
    return image;
}

// The middle colour sits at 60 percent of the full width, which is x = 96 for a bar of 160. The
// colours belong to positions along the whole bar, so a shorter crop from the left does not
// squeeze them.
QImage Bar(int w, int h, const QColor& left, const QColor& mid, const QColor& right) {
    QImage image = Blank(w, h);
    QPainter p;
    BeginPainter(p, image);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, left);
    g.setColorAt(0.6, mid);
    g.setColorAt(1, right);
    p.fillRect(image.rect(), g);
    HLine(p, 0, w - 1, 0, QColor(255, 255, 255, 60));
    HLine(p, 0, w - 1, h - 1, QColor(0, 0, 0, 70));
    // A bright two-pixel tip at the right end: the crop always shows it at the bar's end.
    p.fillRect(QRect(w - 2, 0, 2, h), QColor(255, 255, 255, 90));
    p.end();
    return image;
}

// An upward triangle whose tip is at x = 3.5, the centre of the fourth of seven columns. Whoever
// places it over a bar has to count the tip as three pixels right of the picture's left edge. No
// pen is used, since an outline would reach past the picture.
QImage Marker(const QColor& fill) {
    QImage image = Blank(7, 6);
    QPainter p;
    BeginPainter(p, image);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(QPolygonF({QPointF(3.5, 0), QPointF(7, 6), QPointF(0, 6)}));
    p.end();
    return image;
}

QImage StatusFace(int w, int h, const QString& label, const QString& unit) {
    QImage image = Blank(w, h);
    QPainter p;
    BeginPainter(p, image);
    Well(p, QRect(0, 0, w, h));
    Text(p, QRect(8, 3, 40, 11), label, CaptionFont(8, true, 0.6), pal::kTextDim);
    Text(p, QRect(8, 16, 40, 10), unit, CaptionFont(7, true, 0.4), pal::kTextFaint);
    // Splits the face at x = 34; the part to the right is left empty here. The line stops six
    // pixels short of the top and bottom edges.
    VLine(p, 34, 6, h - 7, QColor(0x20, 0x26, 0x31));
    p.end();
    return image;
}

QImage TimingFace(const QString& label) {
    QImage image = Blank(40, 42);
    QPainter p;
    BeginPainter(p, image);
    Well(p, QRect(0, 0, 40, 42));
    Text(p, QRect(0, 3, 40, 11), label, CaptionFont(8, true, 0.4), pal::kTextDim, Qt::AlignCenter);
    HLine(p, 8, 31, 15, QColor(0x20, 0x26, 0x31));
    p.end();
    return image;
}

// Builds on a finished BarGaugeFace and adds the legend below its track. Passing an empty unit and
// no digits leaves the top row to the label, which may be 164 pixels wide instead of the default
// 90.
QImage TempFace(const QString& label, const QString& start, const QString& full) {
    // The label may run under the reading's right half (long names such as the offset
    // processor's); the unit is drawn with the reading, since it changes with the setting.
    QImage image = BarGaugeFace(180, 62, label, QString(), QRect(10, 32, 160, 8), 0, 0, 164);
    // A second painter can open this image because BarGaugeFace ended its own before returning; an
    // image takes one painter at a time.
    QPainter p;
    BeginPainter(p, image);
    // Legend of the two limit markers.
    const QFont f = CaptionFont(7, true, 0.4);
    p.drawImage(10, 51, Marker(QColor(0xA9, 0xC4, 0xFF)));
    Text(p, QRect(20, 49, 70, 10), start, f, pal::kTextFaint);
    // The second marker follows the measured width of the first text, so a longer translation
    // pushes it right instead of running into it. Both legend colours repeat those of marker_min
    // and marker_max and must change together with them.
    const int x = 20 + TextWidth(start, f) + 12;
    p.drawImage(x, 51, Marker(QColor(0xFF, 0x6A, 0x3D)));
    Text(p, QRect(x + 10, 49, 80, 10), full, f, pal::kTextFaint);
    p.end();
    return image;
}

// Load meters: `rows` bars of ten segments; the background shows them unlit.
struct LoadLayout {
    // `top` is the y of the first bar and `pitch` the distance from one bar's top to the next.
    // kLoad4 gives bars at 18, 28, 38 and 48, each 7 high, so the last ends at row 54 of a
    // 60-pixel face. kLoad1 can have a pitch of 0 because its row number is 0.
    int rows;
    int top;
    int pitch;
    int height;
};
constexpr LoadLayout kLoad1{1, 24, 0, 12};
constexpr LoadLayout kLoad2{2, 21, 18, 10};
constexpr LoadLayout kLoad4{4, 18, 10, 7};

// Takes the segment's index from 0 to 9: the first six are cyan, the next two warm and the last
// two hot. The colour depends on the position, not on how many segments are lit.
QColor SegmentColour(int i) {
    if (i >= 8) {
        return pal::kHot;
    }
    if (i >= 6) {
        return pal::kWarm;
    }
    return pal::kCyan;
}

// With `ghost` set all ten segments are drawn unlit and `lit` is ignored. Otherwise only the first
// `lit` are drawn and the rest stay transparent. Segments are 10 wide at a step of 12, so they
// span x = 8 to 125.
void PaintSegments(QPainter& p, int y, int h, int lit, bool ghost) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < 10; ++i) {
        const QRect r(8 + i * 12, y, 10, h);
        if (ghost) {
            p.fillRect(r, QColor(0x19, 0x1F, 0x29));
        } else if (i < lit) {
            p.fillRect(r, SegmentColour(i));
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), QColor(255, 255, 255, 70));
        }
    }
    p.restore();
}

// `number_tops` holds the y of each number and its percent sign and is independent of the bar
// rows: the four-bar face passes two tops.
QImage LoadFace(const LoadLayout& l, bool german, const std::vector<int>& number_tops) {
    QImage image = Blank(176, 60);
    QPainter p;
    BeginPainter(p, image);
    Well(p, QRect(0, 0, 176, 60));
    Text(p, QRect(8, 3, 100, 12), german ? QStringLiteral("CPU-LAST") : QStringLiteral("CPU LOAD"),
         CaptionFont(9, true, 0.8), pal::kTextDim);
    for (int r = 0; r < l.rows; ++r) {
        PaintSegments(p, l.top + r * l.pitch, l.height, 0, true);
    }
    const DigitStyle ghost{6, 11, 2, 2, QColor(0, 0, 0, 0), QColor(0x38, 0xC8, 0xFF, 16)};
    for (const int top : number_tops) {
        const QImage g = SegmentText(QStringLiteral("888"), ghost);
        p.drawImage(158 - g.width(), top, g);
        Text(p, QRect(160, top, 12, 11), QStringLiteral("%"), CaptionFont(8, true, 0),
             pal::kTextFaint, Qt::AlignLeft | Qt::AlignVCenter);
    }
    p.end();
    return image;
}

// Picture k shows k - 1 lit segments, so ld1_1 is fully transparent and ld1_11 has all ten. Each
// picture has the full size of the face and uses the same row formula as LoadFace, so laid over
// the face at the same origin it covers the unlit segments exactly.
void AddLoadSeries(ImageSink& sink, const std::string& prefix, const LoadLayout& l, int row) {
    for (int k = 1; k <= 11; ++k) {
        QImage image = Blank(176, 60);
        QPainter p;
        BeginPainter(p, image);
        PaintSegments(p, l.top + row * l.pitch, l.height, k - 1, false);
        p.end();
        sink.Add(prefix + "_" + std::to_string(k), image);
    }
}

} // namespace

// The accent bar leaves two rows free above and below, so `h` must be more than 4 for it to show.
QImage Caption(const QString& text, int w, int h) {
    QImage image = Blank(w, h);
    QPainter p;
    BeginPainter(p, image);
    p.fillRect(QRect(0, 2, 3, h - 4), pal::kAccent);
    Text(p, QRect(8, 0, w - 8, h), text, CaptionFont(9, true, 1.2), pal::kTextDim);
    p.end();
    return image;
}

void AddCaption(ImageSink& sink, const std::string& name, const Words& text, int w) {
    sink.Add(name, Caption(text.en, w));
    if (text.Localized()) {
        sink.AddGerman(name, Caption(text.de, w));
    }
}

void PaintMonitor(ImageSink& sink) {
    AddBoth(sink, "mon_bg", true, [](bool de) { return MonitorBackground(de, false); });
    // Not localized: the only translated word of the background belongs to the presets, which this
    // form leaves out.
    AddBoth(sink, "mon_bg_watch", false, [](bool de) { return MonitorBackground(de, true); });
    AddCaption(sink, "cap_bus", {"BUS SPEED", "BUSTAKT"}, 170);
    AddCaption(sink, "cap_timings", {"MEMORY TIMINGS", "SPEICHER-TIMINGS"}, 170);
    AddCaption(sink, "cap_temp", {"TEMPERATURE", "TEMPERATUR"}, 170);
    AddCaption(sink, "cap_volt", {"VOLTAGE", "SPANNUNG"}, 170);
    {
        QImage image = Blank(28, 12);
        QPainter p;
        BeginPainter(p, image);
        Text(p, image.rect(), QStringLiteral("MHz"), CaptionFont(9, true, 0.3), pal::kTextDim);
        p.end();
        sink.Add("cpu_mhz", image);
    }

    AddBoth(sink, "gauge_fsb", false, [](bool) {
        return BarGaugeFace(176, 38, QStringLiteral("FSB"), QStringLiteral("MHz"),
                            QRect(8, 26, 160, 6), 4, 144);
    });
    AddBoth(sink, "gauge_mem", true, [](bool de) {
        return BarGaugeFace(176, 38, de ? QStringLiteral("SPEICHER") : QStringLiteral("MEMORY"),
                            QStringLiteral("MHz"), QRect(8, 26, 160, 6), 4, 144);
    });
    AddBoth(sink, "gauge_memuse", false, [](bool) {
        return BarGaugeFace(176, 30, QString(), QStringLiteral("MB"), QRect(8, 20, 160, 6), 0, 0);
    });
    // Bar sizes match the tracks they fill: 160 by 6 for the bar gauges, 160 by 8 for the
    // temperature faces. Change a track and its bar together.
    sink.Add("bar_status", Bar(160, 6, QColor(0x1A, 0x36, 0xA0), pal::kAccent, pal::kAccentHi));
    sink.Add("tbar_norm",
             Bar(160, 8, QColor(0x1B, 0x4F, 0xD0), QColor(0x2B, 0x9C, 0xF0), pal::kCyan));
    sink.Add("tbar_hot", Bar(160, 8, pal::kWarm, QColor(0xFF, 0x66, 0x2A), pal::kHot));
    sink.Add("marker_min", Marker(QColor(0xA9, 0xC4, 0xFF)));
    sink.Add("marker_max", Marker(QColor(0xFF, 0x6A, 0x3D)));

    sink.Add("st_pcie", StatusFace(84, 30, QStringLiteral("PCIe"), QStringLiteral("MHz")));
    sink.Add("st_pci", StatusFace(84, 30, QStringLiteral("PCI"), QStringLiteral("MHz")));
    sink.Add("st_vcpu", StatusFace(84, 30, QStringLiteral("CPU"), QStringLiteral("V")));
    sink.Add("st_vddr2", StatusFace(84, 30, QStringLiteral("DDR2"), QStringLiteral("V")));
    sink.Add("st_vmch", StatusFace(84, 30, QStringLiteral("MCH"), QStringLiteral("V")));
    sink.Add("st_vfsb", StatusFace(84, 30, QStringLiteral("FSB"), QStringLiteral("V")));
    sink.Add("st_tras", TimingFace(QStringLiteral("tRAS")));
    sink.Add("st_cl", TimingFace(QStringLiteral("CL")));
    sink.Add("st_trcd", TimingFace(QStringLiteral("tRCD")));
    sink.Add("st_trp", TimingFace(QStringLiteral("tRP")));

    struct TempLabel {
        const char* name;
        Words label;
    };
    const TempLabel temps[] = {{"temp_cpu", {"CPU", ""}},
                               {"temp_cpu_tcc", {"CPU  TCC OFFSET", "CPU  TCC-OFFSET"}},
                               {"temp_zone_a", {"ZONE A", ""}},
                               {"temp_zone_b", {"ZONE B", ""}},
                               // For boards that name their sensors: the name is a text.
                               {"temp_named", {"", ""}}};
    for (const auto& t : temps) {
        sink.Add(t.name,
                 TempFace(t.label.en, QStringLiteral("FAN START"), QStringLiteral("FULL SPEED")));
        // An empty German label falls back to the English one. The German picture is written even
        // then, because the legend texts differ.
        sink.AddGerman(t.name, TempFace(t.label.de.isEmpty() ? t.label.en : t.label.de,
                                        QStringLiteral("LÜFTERSTART"), QStringLiteral("VOLLLAST")));
    }

    AddBoth(sink, "load_1_bg", true, [](bool de) { return LoadFace(kLoad1, de, {24}); });
    AddBoth(sink, "load_2_bg", true, [](bool de) { return LoadFace(kLoad2, de, {20, 38}); });
    AddBoth(sink, "load_4_bg", true, [](bool de) { return LoadFace(kLoad4, de, {17, 37}); });
    AddLoadSeries(sink, "ld1", kLoad1, 0);
    AddLoadSeries(sink, "ld2a", kLoad2, 0);
    AddLoadSeries(sink, "ld2b", kLoad2, 1);
    AddLoadSeries(sink, "ld4a", kLoad4, 0);
    AddLoadSeries(sink, "ld4b", kLoad4, 1);
    AddLoadSeries(sink, "ld4c", kLoad4, 2);
    AddLoadSeries(sink, "ld4d", kLoad4, 3);

    // Bitmap numbers: large for frequencies, small for the load meters.
    AddDigitSet(sink, "dg_l",
                {9, 16, 3, 2, QColor(0xE6, 0xF6, 0xFF), QColor(0x38, 0xC8, 0xFF, 16)});
    // The values are width, height, stroke, gap, lit and unlit colour. A small digit takes 2 + 6 =
    // 8 columns, so the thousands pictures are 8 wide for 0 to 9 and 16 wide for 10 to 99.
    AddDigitSet(sink, "dg_s",
                {6, 11, 2, 2, QColor(0xE6, 0xF6, 0xFF), QColor(0x38, 0xC8, 0xFF, 16)});
}

} // namespace qmon::skin
