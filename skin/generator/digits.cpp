#include "skin/generator/digits.h"

#include <QPolygonF>

#include <array>

namespace qmon::skin {

namespace {

// Segments a..g as bits 0..6; the last entry is the dash (segment g alone).
constexpr std::array<int, 11> kMasks = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D,
                                        0x7D, 0x07, 0x7F, 0x6F, 0x40};
constexpr int kDash = 10;

// A horizontal or vertical segment with pointed ends, inside the box (x, y, len, t).
QPolygonF Segment(qreal x, qreal y, qreal len, qreal t, bool horizontal) {
    const qreal h = t / 2;
    if (horizontal) {
        return QPolygonF({QPointF(x, y + h), QPointF(x + h, y), QPointF(x + len - h, y),
                          QPointF(x + len, y + h), QPointF(x + len - h, y + t),
                          QPointF(x + h, y + t)});
    }
    return QPolygonF({QPointF(x + h, y), QPointF(x + t, y + h), QPointF(x + t, y + len - h),
                      QPointF(x + h, y + len), QPointF(x, y + len - h), QPointF(x, y + h)});
}

void PaintDigit(QPainter& p, int x0, int digit, const DigitStyle& s) {
    const qreal t = s.stroke;
    const qreal w = s.width;
    const qreal h = s.height;
    const qreal mid = (h - t) / 2;
    const qreal vlen = mid + t / 2 - 0.5; // a little shorter than half: 1-pixel joints
    const std::array<QPolygonF, 7> segs = {
        Segment(x0 + 1, 0, w - 2, t, true),                           // a
        Segment(x0 + w - t, 1, vlen, t, false),                       // b
        Segment(x0 + w - t, mid + 0.5 + t / 2 - 0.5, vlen, t, false), // c
        Segment(x0 + 1, h - t, w - 2, t, true),                       // d
        Segment(x0, mid + 0.5 + t / 2 - 0.5, vlen, t, false),         // e
        Segment(x0, 1, vlen, t, false),                               // f
        Segment(x0 + 1, mid, w - 2, t, true),                         // g
    };
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        const bool on = (kMasks[digit] >> i) & 1;
        p.setBrush(on ? s.lit : s.ghost);
        p.drawPolygon(segs[i]);
    }
}

} // namespace

QImage SegmentText(const QString& text, const DigitStyle& style) {
    const int cell = style.gap + style.width;
    QImage image = Blank(cell * int(text.size()), style.height);
    QPainter p;
    BeginPainter(p, image);
    for (int i = 0; i < text.size(); ++i) {
        const int d = text[i] == QChar('-') ? kDash : text[i].digitValue();
        if (d >= 0) {
            PaintDigit(p, i * cell + style.gap, d, style);
        }
    }
    p.end();
    return image;
}

void AddDigitSet(ImageSink& sink, const std::string& prefix, const DigitStyle& style) {
    for (int d = 0; d <= 9; ++d) {
        const QImage image = SegmentText(QString::number(d), style);
        for (const char* pos : {"_o_", "_t_", "_h_"}) {
            sink.Add(prefix + pos + std::to_string(d), image);
        }
    }
    // A number without a reading shows a dash in its ones and tens.
    const QImage dash = SegmentText(QStringLiteral("-"), style);
    sink.Add(prefix + "_o_dash", dash);
    sink.Add(prefix + "_t_dash", dash);
    for (int k = 0; k <= 99; ++k) {
        sink.Add(prefix + "_k_" + std::to_string(k), SegmentText(QString::number(k), style));
    }
}

} // namespace qmon::skin
