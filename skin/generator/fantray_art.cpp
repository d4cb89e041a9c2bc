// Fan tray: background, fan gauge faces in their four looks, bars.

#include "skin/generator/art.h"

#include <QLinearGradient>

namespace qmon::skin {

namespace {

// Size of the tray background in pixels. The rules and the frame are measured from these values,
// but the text boxes and the other positions are fixed numbers and do not follow a change here.
constexpr int kW = 300;
constexpr int kH = 260;

// Paints back to front: gradient, left strip, texts and rules, then the frame. The language
// changes the three captions and nothing else, so both versions share one geometry.
QImage TrayBackground(bool german) {
    QImage image = Blank(kW, kH);
    QPainter p;
    BeginPainter(p, image);
    QLinearGradient g(0, 0, 0, kH);
    g.setColorAt(0, QColor(0x15, 0x19, 0x20));
    g.setColorAt(1, QColor(0x0B, 0x0D, 0x11));
    p.fillRect(image.rect(), g);
    // The strip that stays under the main window.
    p.fillRect(QRect(0, 0, 40, kH), QColor(0x0A, 0x0C, 0x10));
    VLine(p, 40, 1, kH - 2, pal::kLine);
    const QFont title = CaptionFont(10, true, 1.4);
    p.fillRect(QRect(52, 9, 3, 12), pal::kAccent);
    Text(p, QRect(60, 6, 230, 18),
         german ? QStringLiteral("LÜFTERSTEUERUNG") : QStringLiteral("FAN CONTROL"), title,
         pal::kText);
    HLine(p, 52, kW - 8, 25, pal::kLine);
    const QFont cap = CaptionFont(8, true, 0.8);
    Text(p, QRect(52, 30, 120, 22),
         german ? QStringLiteral("PROZESSORLÜFTER") : QStringLiteral("PROCESSOR FAN"), cap,
         pal::kTextDim);
    HLine(p, 52, kW - 8, 96, pal::kLine);
    Text(p, QRect(52, 100, 120, 22),
         german ? QStringLiteral("SYSTEMLÜFTER") : QStringLiteral("SYSTEM FANS"), cap,
         pal::kTextDim);
    // Without antialiasing the one-pixel pen falls on whole pixels, and a rectangle of kW - 1 by
    // kH - 1 outlines exactly columns 0 and 299 and rows 0 and 259. It comes last because the
    // gradient and the strip fill those edge pixels too.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x2C, 0x34, 0x44));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, kW - 1, kH - 1);
    p.end();
    return image;
}

enum class Look { Normal, Auto, Locked, Missing };

// The look decides three things: a missing fan gets a fainter caption and a message in place of
// track and ticks, auto and locked get a darker track, and those two also get a badge.
QImage FanFace(const QString& label, Look look, bool german) {
    QImage image = Blank(240, 36);
    QPainter p;
    BeginPainter(p, image);
    Well(p, QRect(0, 0, 240, 36));
    const bool missing = look == Look::Missing;
    Text(p, QRect(8, 3, 110, 12), label, CaptionFont(9, true, 0.8),
         missing ? pal::kTextFaint : pal::kTextDim);
    Text(p, QRect(206, 3, 28, 12), QStringLiteral("RPM"), CaptionFont(7, true, 0.3),
         pal::kTextFaint, Qt::AlignRight | Qt::AlignVCenter);
    const QRect track(10, 22, 204, 6);
    if (missing) {
        Text(p, QRect(8, 18, 200, 14),
             german ? QStringLiteral("NICHT ERKANNT") : QStringLiteral("NOT DETECTED"),
             CaptionFont(8, true, 1.0), pal::kTextFaint);
    } else {
        p.fillRect(track,
                   look == Look::Normal ? QColor(0x16, 0x1C, 0x26) : QColor(0x12, 0x15, 0x1B));
        HLine(p, track.left(), track.right(), track.top(), QColor(0, 0, 0, 140));
        for (int i = 0; i <= 10; ++i) {
            // The scale covers 190 pixels, the width of a FanBar picture, not the 204 of the
            // track. With integer division the ticks run from x = 10 over 104 (189 * 5 / 10 = 94)
            // to 199. Ticks 0, 5 and 10 are four pixels tall, the others two.
            const int x = 10 + 189 * i / 10;
            VLine(p, x, 30, i % 5 == 0 ? 33 : 31, QColor(0x2E, 0x36, 0x44));
        }
    }
    QString badge;
    QColor badge_colour;
    if (look == Look::Auto) {
        badge = QStringLiteral("AUTO");
        badge_colour = pal::kAccentHi;
    } else if (look == Look::Locked) {
        badge = german ? QStringLiteral("GESPERRT") : QStringLiteral("LOCKED");
        badge_colour = pal::kWarm;
    }
    // Normal and missing leave the badge empty, so they get no pill and the unset colour is not
    // used.
    if (!badge.isEmpty()) {
        const QFont f = CaptionFont(7, true, 0.6);
        // The pill follows the measured text with five pixels to spare on each side, so GESPERRT
        // and LOCKED share one layout.
        const int w = TextWidth(badge, f) + 10;
        const QRect pill(120, 4, w, 11);
        CrispRoundRect(p, pill, 5, Qt::NoBrush, badge_colour);
        Text(p, pill, badge, f, badge_colour, Qt::AlignCenter);
    }
    p.end();
    return image;
}

QImage FanBar(const QColor& left, const QColor& right) {
    QImage image = Blank(190, 6);
    QPainter p;
    BeginPainter(p, image);
    QLinearGradient g(0, 0, 190, 0);
    g.setColorAt(0, left);
    g.setColorAt(1, right);
    p.fillRect(image.rect(), g);
    HLine(p, 0, 189, 0, QColor(255, 255, 255, 60));
    HLine(p, 0, 189, 5, QColor(0, 0, 0, 70));
    p.end();
    return image;
}

} // namespace

// Writes 42 pictures: the background and 19 fan faces in both languages, and two bars without text
// in one. A face name joins fan and suffix, so the normal look keeps the bare name, as in fan_cpu
// beside fan_cpu_alt.
void PaintFanTray(ImageSink& sink) {
    sink.Add("tray_bg", TrayBackground(false));
    sink.AddGerman("tray_bg", TrayBackground(true));
    struct Fan {
        const char* name;
        Words label;
    };
    const Fan fans[] = {{"fan_cpu", {"CPU FAN", "CPU-LÜFTER"}},
                        {"fan_1", {"FAN 1", "LÜFTER 1"}},
                        {"fan_2", {"FAN 2", "LÜFTER 2"}},
                        {"fan_3", {"FAN 3", "LÜFTER 3"}}};
    const struct {
        const char* suffix;
        Look look;
    } looks[] = {{"", Look::Normal},
                 {"_alt", Look::Auto},
                 {"_locked", Look::Locked},
                 {"_disabled", Look::Missing}};
    for (const auto& fan : fans) {
        for (const auto& look : looks) {
            const std::string name = std::string(fan.name) + look.suffix;
            sink.Add(name, FanFace(fan.label.en, look.look, false));
            sink.AddGerman(name, FanFace(fan.label.de, look.look, true));
        }
    }
    // For boards that name their fans: the name is a text over a face without a caption.
    // A fan the board does not report has no name, so there is no missing look.
    for (const auto& look : looks) {
        if (look.look != Look::Missing) {
            const std::string name = std::string("fan_named") + look.suffix;
            sink.Add(name, FanFace(QString(), look.look, false));
            sink.AddGerman(name, FanFace(QString(), look.look, true));
        }
    }
    sink.Add("fan_bar", FanBar(QColor(0x1A, 0x36, 0xA0), pal::kAccentHi));
    sink.Add("fan_bar_locked", FanBar(QColor(0x3A, 0x41, 0x4E), QColor(0x6A, 0x74, 0x86)));
}

} // namespace qmon::skin
