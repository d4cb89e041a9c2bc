// The product mark: logo for the main window, splash screen and window icon.

#include "skin/generator/art.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <cmath>
#include <string>

namespace qmon::skin {

namespace {

// The corners lie at 30, 90 and so on up to 330 degrees, so the shape stands on a corner with
// upright sides: it reaches r above and below c, but only about 0.87 r to the left and right.
QPolygonF Hexagon(const QPointF& c, double r) {
    QPolygonF hex;
    for (int i = 0; i < 6; ++i) {
        const double a = (60.0 * i + 30.0) * 3.14159265358979 / 180.0;
        hex << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    }
    return hex;
}

// A blue hexagon with a stylised "H" cut from it.
void Mark(QPainter& p, const QPointF& c, double r) {
    p.save();
    QLinearGradient g(c.x(), c.y() - r, c.x(), c.y() + r);
    g.setColorAt(0, pal::kAccentHi);
    g.setColorAt(1, pal::kAccentLo);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPolygon(Hexagon(c, r));
    // The H is painted dark over the hexagon, not erased, so it stays opaque on a transparent
    // picture. Its bars are all w thick: for r = 10 the stems span 2.3 to 4.5 on either side of
    // the centre and reach 5 above and below it.
    p.setBrush(QColor(0x0C, 0x0F, 0x13));
    const double w = r * 0.22;
    p.drawRect(QRectF(c.x() - r * 0.45, c.y() - r * 0.5, w, r));
    p.drawRect(QRectF(c.x() + r * 0.45 - w, c.y() - r * 0.5, w, r));
    p.drawRect(QRectF(c.x() - r * 0.45, c.y() - w / 2, r * 0.9, w));
    p.restore();
}

QImage Logo() {
    QImage image = Blank(200, 22);
    QPainter p;
    BeginPainter(p, image);
    Mark(p, QPointF(10, 11), 10);
    QFont bold = CaptionFont(13, true, 1.6);
    Text(p, QRect(26, 0, 100, 22), QStringLiteral("ORVANE"), bold, pal::kText);
    // The second word starts 6 pixels behind the measured end of the first, so a change of font
    // moves it along.
    const int x = 26 + TextWidth(QStringLiteral("ORVANE"), bold) + 6;
    Text(p, QRect(x, 0, 200 - x, 22), QStringLiteral("HALVORIA"), CaptionFont(13, false, 1.6),
         pal::kAccentHi);
    p.end();
    return image;
}

QImage Splash() {
    // RGB32 has no alpha and a new QImage holds undefined pixels, so the first fill has to cover
    // the whole picture.
    QImage image(420, 220, QImage::Format_RGB32);
    QPainter p;
    BeginPainter(p, image);
    QLinearGradient g(0, 0, 0, 220);
    g.setColorAt(0, QColor(0x16, 0x1A, 0x22));
    g.setColorAt(1, QColor(0x08, 0x0A, 0x0D));
    p.fillRect(image.rect(), g);
    QRadialGradient glow(QPointF(320, 60), 220);
    glow.setColorAt(0, QColor(0x33, 0x66, 0xFF, 70));
    glow.setColorAt(1, QColor(0x33, 0x66, 0xFF, 0));
    p.fillRect(image.rect(), glow);
    // Circuit traces.
    p.setPen(QPen(QColor(0x33, 0x66, 0xFF, 60), 1.0));
    // Each trace runs in from the left edge, turns up at 45 degrees and ends in a dot; the next
    // one lies 9 lower and turns 22 further right. The added 0.5 centres the 1-pixel line on a
    // pixel row.
    for (int i = 0; i < 6; ++i) {
        const int y = 150 + i * 9;
        p.drawLine(QPointF(0, y + 0.5), QPointF(180 + i * 22, y + 0.5));
        p.drawLine(QPointF(180 + i * 22, y + 0.5), QPointF(210 + i * 22, y - 30.5));
        p.setBrush(QColor(0x33, 0x66, 0xFF, 120));
        p.drawEllipse(QPointF(210 + i * 22, y - 30.5), 2, 2);
    }
    Mark(p, QPointF(56, 70), 30);
    Text(p, QRect(100, 40, 300, 30), QStringLiteral("ORVANE"), CaptionFont(26, true, 4),
         pal::kText);
    Text(p, QRect(100, 72, 300, 30), QStringLiteral("HALVORIA"), CaptionFont(26, false, 4),
         pal::kAccentHi);
    Text(p, QRect(102, 106, 300, 16), QStringLiteral("MONITOR  ·  COOLING  ·  TUNING"),
         CaptionFont(9, true, 2), pal::kTextDim);
    HLine(p, 0, 419, 0, QColor(0x33, 0x66, 0xFF));
    p.end();
    return image;
}

QImage Icon(int size) {
    QImage image = Blank(size, size);
    QPainter p;
    BeginPainter(p, image);
    // The radius stops a pixel short of the edge: 23 for size 48.
    Mark(p, QPointF(size / 2.0, size / 2.0), size / 2.0 - 1);
    p.end();
    return image;
}

} // namespace

void PaintBrand(ImageSink& sink) {
    sink.Add("logo", Logo());
    sink.AddFile("grfx/splashscreen.bmp", Splash(), "BMP");
    sink.AddFile("QMON.ico", Icon(48), "ICO");
    sink.AddFile("qmon.png", Icon(128), "PNG");
    // The desktop's icon, in the hicolor theme's layout.
    for (const int size : {QMON_ICON_SIZES}) {
        const std::string edge = std::to_string(size);
        // QMON_APP_ID has to be a string literal, since it is joined to the literals beside it at
        // compile time.
        sink.AddFile("icons/hicolor/" + edge + "x" + edge + "/apps/" QMON_APP_ID ".png", Icon(size),
                     "PNG");
    }
}

} // namespace qmon::skin
