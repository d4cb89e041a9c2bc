/*
 * Draws the skin's buttons, tabs, knobs and boxes as sets of nine pictures, one per button state,
 * and hands them to an ImageSink. PaintControls lists the controls; each set goes through
 * AddButton, which has PaintState make a blank image per state and lets a painter callback fill
 * it. The callbacks combine a face, such as PushFace or TabFace, with a glyph or caption, and the
 * faces choose their colours through IsDown, IsHot and IsOn. Only the two combo-box arrows leave
 * this path, with a single picture each.
 */
#include "skin/generator/controls.h"

#include "screens/tune_pages.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>

namespace qmon::skin {

namespace {

// A state can pass more than one of these tests: kDownA is down and on, kHotA hot and on. The
// order in which a face asks therefore decides its look.
bool IsDown(int s) {
    return s == kDownN || s == kDownA;
}
bool IsHot(int s) {
    return s == kHotN || s == kHotA || s == kMovingN;
}
// kDownOutA is on without being down, so tabs, check boxes and radio buttons show it just like
// kActive, while a push button shows it at rest.
bool IsOn(int s) {
    return s == kActive || s == kHotA || s == kDownA || s == kDownOutA;
}

// Paints one state of one control. The rectangle given to paint starts at (0, 0) and fills the
// image. The painter ends before the pixels are changed directly, and the corner pixel is cleared
// after CleanAlpha so that no later step here touches it.
QImage PaintState(int w, int h, int state, bool german, const StatePainter& paint) {
    QImage image = Blank(w, h);
    QPainter p;
    BeginPainter(p, image);
    paint(p, QRect(0, 0, w, h), state, german);
    p.end();
    CleanAlpha(image);
    // The key colour is the top-right pixel: keep it exactly transparent.
    image.setPixel(w - 1, 0, 0);
    return image;
}

void DrawGlyphX(QPainter& p, const QPointF& c, qreal s, const QColor& col) {
    p.save();
    p.setPen(QPen(col, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
    p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
    p.restore();
}

void DrawChevron(QPainter& p, const QPointF& c, qreal s, bool up, const QColor& col) {
    p.save();
    p.setPen(QPen(col, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The ends sit at c.y - dy and the tip at c.y + dy. y grows downwards, so for up with s = 4 dy
    // is -2: the tip lies 2 above the centre and the ends 2 below.
    const qreal dy = up ? -s / 2 : s / 2;
    p.drawPolyline(QPolygonF({QPointF(c.x() - s, c.y() - dy), QPointF(c.x(), c.y() + dy),
                              QPointF(c.x() + s, c.y() - dy)}));
    p.restore();
}

void DrawSideChevron(QPainter& p, const QPointF& c, qreal s, bool right, const QColor& col) {
    p.save();
    p.setPen(QPen(col, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The scheme of DrawChevron turned sideways: the tip lies at c.x + dx, so a positive dx points
    // right.
    const qreal dx = right ? s / 2 : -s / 2;
    p.drawPolyline(QPolygonF({QPointF(c.x() - dx, c.y() - s), QPointF(c.x() + dx, c.y()),
                              QPointF(c.x() - dx, c.y() + s)}));
    p.restore();
}

// A small fan: hub and four curved blades.
void DrawFan(QPainter& p, const QPointF& c, qreal r, const QColor& col) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    for (int i = 0; i < 4; ++i) {
        // Each blade is the same path turned by a further 90 degrees; restoring inside the loop
        // keeps the shifts and turns from adding up.
        p.save();
        p.translate(c);
        p.rotate(90.0 * i);
        QPainterPath blade;
        blade.moveTo(0, 0);
        blade.cubicTo(r * 0.2, -r * 0.9, r * 0.9, -r * 0.9, r * 0.75, -r * 0.15);
        blade.closeSubpath();
        p.drawPath(blade);
        p.restore();
    }
    // The hub comes last to cover the point where the four blades meet.
    p.setBrush(pal::kBase);
    p.drawEllipse(c, r * 0.22, r * 0.22);
    p.restore();
}

} // namespace

// Adds name_0 to name_8, so paint has to cope with each of the nine states. The German set is made
// only for a localized control, under the same names.
void AddButton(ImageSink& sink, const std::string& name, int w, int h, bool localized,
               const StatePainter& paint) {
    for (int s = 0; s < 9; ++s) {
        const std::string file = name + "_" + std::to_string(s);
        sink.Add(file, PaintState(w, h, s, false, paint));
        if (localized) {
            sink.AddGerman(file, PaintState(w, h, s, true, paint));
        }
    }
}

void PushFace(QPainter& p, const QRect& r, int state, const QString& label) {
    const bool down = IsDown(state);
    // A push button has no look of its own for on: kActive shares the colours of hot, and IsOn is
    // not asked.
    const bool hot = IsHot(state) || state == kActive;
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    if (down) {
        g.setColorAt(0, pal::kAccentLo);
        g.setColorAt(1, QColor(0x17, 0x35, 0x96));
    } else if (hot) {
        g.setColorAt(0, QColor(0x2A, 0x33, 0x42));
        g.setColorAt(1, QColor(0x1E, 0x25, 0x30));
    } else {
        g.setColorAt(0, QColor(0x24, 0x2B, 0x37));
        g.setColorAt(1, QColor(0x19, 0x1E, 0x27));
    }
    CrispRoundRect(p, r, 4, g, down || hot ? pal::kAccent : QColor(0x3A, 0x43, 0x52));
    if (!down) {
        HLine(p, r.left() + 4, r.right() - 4, r.top() + 1, QColor(255, 255, 255, hot ? 30 : 16));
    }
    QFont f = CaptionFont(r.height() >= 24 ? 10 : 9, true, 0.5);
    // Shrinks the caption a pixel at a time until 8 pixels of the width stay free, but not below
    // size 8.
    while (TextWidth(label, f) > r.width() - 8 && f.pixelSize() > 8) {
        f.setPixelSize(f.pixelSize() - 1);
    }
    QString shown = label;
    if (TextWidth(label, f) > r.width() - 8) {
        // Too long for one line: break at the last blank that leaves two lines that fit.
        for (qsizetype at = label.lastIndexOf(' '); at > 0; at = label.lastIndexOf(' ', at - 1)) {
            // Blanks are tried from the right: "SICHERN & NEUSTART" is first cut at 9 into
            // "SICHERN &" and "NEUSTART", then at 7. The loop has to stop at 0, since lastIndexOf
            // reads a start of -1 as the last character. If no cut fits, the caption stays on one
            // line.
            const QString first = label.left(at);
            const QString second = label.mid(at + 1);
            if (TextWidth(first, f) <= r.width() - 8 && TextWidth(second, f) <= r.width() - 8) {
                shown = first + "\n" + second;
                break;
            }
        }
    }
    Text(p, r.translated(0, down ? 1 : 0), shown, f, down || hot ? QColor(Qt::white) : pal::kText,
         Qt::AlignCenter);
}

void TabFace(QPainter& p, const QRect& r, int state, const QString& label) {
    const bool on = IsOn(state);
    const bool down = IsDown(state);
    const bool hot = IsHot(state);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    QColor border;
    QColor text;
    // On is asked first, so a selected tab keeps the accent colours when pressed or hovered, with
    // a lighter top for kHotA and a darker foot for kDownA. The down and hot branches below serve
    // unselected tabs only.
    if (on) {
        g.setColorAt(0, state == kHotA ? QColor(0x4A, 0x78, 0xFF) : pal::kAccent);
        g.setColorAt(1, down ? QColor(0x17, 0x35, 0x96) : pal::kAccentLo);
        border = pal::kAccentHi;
        text = Qt::white;
    } else if (down) {
        g.setColorAt(0, pal::kAccentLo);
        g.setColorAt(1, QColor(0x17, 0x35, 0x96));
        border = pal::kAccent;
        text = Qt::white;
    } else if (hot) {
        g.setColorAt(0, QColor(0x23, 0x2A, 0x36));
        g.setColorAt(1, QColor(0x1A, 0x20, 0x29));
        border = QColor(0x45, 0x58, 0x80);
        text = pal::kText;
    } else {
        g.setColorAt(0, QColor(0x1A, 0x1F, 0x28));
        g.setColorAt(1, QColor(0x14, 0x18, 0x1F));
        border = QColor(0x2C, 0x33, 0x40);
        text = pal::kTextDim;
    }
    CrispRoundRect(p, r, 4, g, border);
    if (on) {
        HLine(p, r.left() + 4, r.right() - 4, r.top() + 1, QColor(255, 255, 255, 60));
    }
    QFont f = CaptionFont(9, true, 0.8);
    // Unlike PushFace, a tab does not break its caption into two lines, but it may shrink further,
    // to 7. Callers that draw their own content pass an empty label.
    while (TextWidth(label, f) > r.width() - 10 && f.pixelSize() > 7) {
        f.setPixelSize(f.pixelSize() - 1);
    }
    Text(p, r.translated(0, down ? 1 : 0), label, f, text, Qt::AlignCenter);
}

// Draws only the plate; the caller adds the glyph. danger turns the plate red in the hot, active
// and down states; otherwise such a button looks like the others.
void IconFace(QPainter& p, const QRect& r, int state, bool danger) {
    const bool down = IsDown(state);
    const bool hot = IsHot(state) || state == kActive;
    QColor fill = QColor(0x1A, 0x1F, 0x28);
    QColor border = QColor(0x30, 0x38, 0x46);
    if (hot) {
        fill = danger ? QColor(0xC8, 0x30, 0x22) : QColor(0x25, 0x2F, 0x40);
        border = danger ? pal::kHot : pal::kAccent;
    }
    if (down) {
        fill = danger ? QColor(0x9A, 0x22, 0x18) : pal::kAccentLo;
        border = danger ? pal::kHot : pal::kAccent;
    }
    CrispRoundRect(p, r, 4, fill, border);
}

void CheckFace(QPainter& p, const QRect& r, int state) {
    const bool on = IsOn(state);
    const bool down = IsDown(state);
    QColor fill = on ? pal::kAccent : pal::kWell;
    if (down) {
        fill = on ? pal::kAccentLo : QColor(0x1A, 0x2A, 0x55);
    }
    CrispRoundRect(p, r, 3, fill, on || down ? pal::kAccentHi : QColor(0x4A, 0x54, 0x68));
    if (on) {
        p.save();
        p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick is placed by parts of the size, without r's own corner, so r has to start at
        // (0, 0), as it does from PaintState. At 16 by 16 its low point is about (6.9, 11.5).
        const qreal w = r.width();
        const qreal h = r.height();
        p.drawPolyline(QPolygonF({QPointF(w * 0.24, h * 0.52), QPointF(w * 0.43, h * 0.72),
                                  QPointF(w * 0.78, h * 0.30)}));
        p.restore();
    }
}

void RadioFace(QPainter& p, const QRect& r, int state) {
    const bool on = IsOn(state);
    const bool down = IsDown(state);
    const bool hot = IsHot(state);
    p.save();
    // Half a pixel inwards, the 1-pixel outline falls on whole pixels instead of being spread over
    // two.
    const QRectF outer = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(on || down || hot ? pal::kAccentHi : QColor(0x4A, 0x54, 0x68), 1.0));
    p.setBrush(down ? QColor(0x1A, 0x2A, 0x55) : pal::kWell);
    p.drawEllipse(outer);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(state == kHotA ? pal::kAccentHi : pal::kAccent);
        p.drawEllipse(QRectF(r).adjusted(4, 4, -4, -4));
    }
    p.restore();
}

void KnobFace(QPainter& p, const QRect& r, int state, bool enabled) {
    // The disc takes a square at the top of r; at 14 by 20 the 6 rows below it stay empty.
    const QRect body(r.left(), r.top(), r.width(), r.width());
    const bool down = IsDown(state) || state == kMovingN;
    const bool hot = IsHot(state);
    p.save();
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    // A disabled knob ignores the state in its ring and grip too, so its nine pictures are alike.
    if (!enabled) {
        g.setColorAt(0, QColor(0x4A, 0x52, 0x60));
        g.setColorAt(1, QColor(0x33, 0x39, 0x44));
    } else if (down) {
        g.setColorAt(0, pal::kAccentHi);
        g.setColorAt(1, pal::kAccent);
    } else {
        g.setColorAt(0, QColor(0xF4, 0xF7, 0xFC));
        g.setColorAt(1, QColor(0xB8, 0xC2, 0xD4));
    }
    const QColor ring = !enabled        ? QColor(0x2A, 0x30, 0x3A)
                        : (hot || down) ? pal::kAccentHi
                                        : pal::kAccent;
    p.setPen(QPen(ring, 1.0));
    p.setBrush(g);
    p.drawEllipse(QRectF(body).adjusted(0.5, 0.5, -0.5, -0.5));
    // Grip: three short vertical lines.
    const QColor grip = enabled ? (down ? QColor(255, 255, 255, 200) : QColor(0x5A, 0x66, 0x7A))
                                : QColor(0x25, 0x2A, 0x33);
    for (int i = -1; i <= 1; ++i) {
        // QRect rounds the centre of an even width down, to 6 for 14, and the added 1 makes up for
        // it: the lines fall on 5, 7 and 9. An odd width has a true centre pixel and needs no
        // shift.
        VLine(p, body.center().x() + 2 * i + (body.width() % 2 == 0 ? 1 : 0), body.top() + 4,
              body.bottom() - 4, grip);
    }
    p.restore();
}

// German pictures are made only if label.Localized() says so; the painter then picks the caption
// by its de flag. AddTab works the same way with TabFace.
void AddPush(ImageSink& sink, const std::string& name, int w, int h, const Words& label) {
    AddButton(sink, name, w, h, label.Localized(),
              [label](QPainter& p, const QRect& r, int s, bool de) {
                  PushFace(p, r, s, de ? label.de : label.en);
              });
}

void AddTab(ImageSink& sink, const std::string& name, int w, int h, const Words& label) {
    AddButton(sink, name, w, h, label.Localized(),
              [label](QPainter& p, const QRect& r, int s, bool de) {
                  TabFace(p, r, s, de ? label.de : label.en);
              });
}

void PaintControls(ImageSink& sink) {
    // Main window: title-bar icons.
    AddButton(sink, "exit", 24, 20, false, [](QPainter& p, const QRect& r, int s, bool) {
        IconFace(p, r, s, true);
        DrawGlyphX(p, QRectF(r).center(), 3.5,
                   IsHot(s) || IsDown(s) || s == kActive ? QColor(Qt::white) : pal::kTextDim);
    });
    AddButton(sink, "minimize", 24, 20, false, [](QPainter& p, const QRect& r, int s, bool) {
        IconFace(p, r, s, false);
        const QColor c = IsHot(s) || IsDown(s) || s == kActive ? QColor(Qt::white) : pal::kTextDim;
        p.fillRect(QRect(r.center().x() - 4, r.center().y() + 2, 9, 2), c);
    });
    AddButton(sink, "help", 24, 20, false, [](QPainter& p, const QRect& r, int s, bool) {
        IconFace(p, r, s, false);
        const QColor c = IsHot(s) || IsDown(s) || s == kActive ? QColor(Qt::white) : pal::kTextDim;
        Text(p, r, QStringLiteral("?"), CaptionFont(12, true, 0), c, Qt::AlignCenter);
    });
    // Fan tray toggle: a fan and an arrow that points the way the drawer will move.
    AddButton(sink, "fantray", 40, 26, false, [](QPainter& p, const QRect& r, int s, bool) {
        const bool on = IsOn(s);
        TabFace(p, r, s, QString());
        const QColor c = on || IsDown(s) ? QColor(Qt::white) : (IsHot(s) ? pal::kText : pal::kCyan);
        DrawFan(p, QPointF(r.left() + 14.5, r.center().y() + 0.5), 7, c);
        // !on makes the arrow point right while the button is off and left while it is on.
        DrawSideChevron(p, QPointF(r.right() - 9.5, r.center().y() + 0.5), 3.5, !on, c);
    });
    AddPush(sink, "perf", 84, 26, {"BENCHMARK", "BENCHMARK"});
    AddPush(sink, "burnin", 84, 26, {"STRESS TEST", "STRESSTEST"});
    AddTab(sink, "pre1", 42, 26, {"1", ""});
    AddTab(sink, "pre2", 42, 26, {"2", ""});
    AddTab(sink, "pre3", 42, 26, {"3", ""});
    AddTab(sink, "prelow", 48, 26, {"LOW", "MIN"});
    AddTab(sink, "premed", 48, 26, {"MED", "MITTEL"});
    AddTab(sink, "prehigh", 48, 26, {"HIGH", "MAX"});

    // Fan tray.
    AddTab(sink, "auto", 52, 22, {"AUTO", ""});
    AddTab(sink, "manual", 64, 22, {"MANUAL", "MANUELL"});
    AddButton(sink, "knob", 14, 20, false,
              [](QPainter& p, const QRect& r, int s, bool) { KnobFace(p, r, s, true); });
    AddButton(sink, "knob_alt", 14, 20, false,
              [](QPainter& p, const QRect& r, int s, bool) { KnobFace(p, r, s, false); });

    // Terminal frame.
    AddButton(sink, "termbtn", 112, 24, false, [](QPainter& p, const QRect& r, int s, bool) {
        TabFace(p, r, s, QString());
        const QColor c = IsOn(s) || IsDown(s) ? QColor(Qt::white) : pal::kText;
        Text(p, r.adjusted(22, 0, 0, 0), QStringLiteral("TERMINAL"), CaptionFont(9, true, 1.2), c,
             Qt::AlignLeft | Qt::AlignVCenter);
        DrawChevron(p, QPointF(r.left() + 12.5, r.center().y() + 0.5), 4, !IsOn(s), c);
    });
    AddTab(sink, "tab_tune", 112, 24, {"TUNE", "TUNING"});
    AddTab(sink, "tab_report", 112, 24, {"REPORTS", "BERICHTE"});
    AddTab(sink, "tab_pref", 112, 24, {"PREFERENCES", "EINSTELLUNGEN"});
    AddTab(sink, "sub_cool", 90, 24, {"COOLING", "KÜHLUNG"});
    for (const screens::TunePage& page : screens::kTunePages) {
        // A page added to kTunePages gets its tab pictures here without a further change: the
        // tabImage "sub_cpu" gives sub_cpu_0 to sub_cpu_8.
        AddTab(sink, page.tabImage, 90, 24,
               {QString::fromUtf8(page.caption), QString::fromUtf8(page.captionDe)});
    }
    AddTab(sink, "rep_btn", 90, 24, {"", ""});
    AddPush(sink, "store", 90, 22, {"STORE", "SPEICHERN"});
    AddPush(sink, "savereboot", 90, 24, {"SAVE & REBOOT", "SICHERN & NEUSTART"});
    AddPush(sink, "cancel", 90, 24, {"CANCEL CHANGES", "VERWERFEN"});
    AddPush(sink, "apply", 100, 24, {"APPLY NOW", "JETZT ANWENDEN"});
    AddPush(sink, "restore", 130, 26, {"RESTORE DEFAULTS", "STANDARDWERTE"});
    AddPush(sink, "redetect", 130, 26, {"REDETECT FANS", "LÜFTER NEU ERKENNEN"});
    AddTab(sink, "zone_cpu_tab", 100, 26, {"CPU ZONE", "CPU-ZONE"});
    AddTab(sink, "zone_a_tab", 100, 26, {"ZONE A", ""});
    AddTab(sink, "zone_b_tab", 100, 26, {"ZONE B", ""});
    AddButton(sink, "check", 16, 16, false,
              [](QPainter& p, const QRect& r, int s, bool) { CheckFace(p, r, s); });
    AddButton(sink, "radio", 16, 16, false,
              [](QPainter& p, const QRect& r, int s, bool) { RadioFace(p, r, s); });

    // Combo-box arrows: drawn inside the blue arrow button, so they are glyphs only.
    for (const bool up : {true, false}) {
        // These bypass AddButton: one picture each, without states and without the corner pixel
        // that PaintState clears.
        QImage image = Blank(12, 12);
        QPainter p;
        BeginPainter(p, image);
        DrawChevron(p, QPointF(6, 6), 3.5, up, Qt::white);
        p.end();
        sink.Add(up ? "arrow_up" : "arrow_down", image);
    }
}

} // namespace qmon::skin
