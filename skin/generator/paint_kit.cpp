/*
 * Supplies the drawing helpers of the skin painters and writes their finished pictures to disk. A
 * picture starts as a transparent image from Blank, gets its painter from BeginPainter, is drawn
 * on with the shape and text helpers and then goes to an ImageSink. The painter has to be ended
 * before the image is handed on. The shape and text helpers restore the painter state they change,
 * so they can be called in any order. All sink methods end in Write, which encodes, stores and
 * counts the picture.
 */
#include "skin/generator/paint_kit.h"

#include "platform/atomic_file.h"
#include "platform/error.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainterPath>

#include <filesystem>

namespace qmon::skin {

// The fill is required: a new QImage holds uninitialised pixels.
QImage Blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void BeginPainter(QPainter& p, QImage& image) {
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

QFont CaptionFont(int px, bool bold, qreal spacing) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void CrispRoundRect(QPainter& p, const QRect& r, qreal radius, const QBrush& fill,
                    const QColor& border) {
    // Half-pixel inset: a 1-pixel pen then covers exactly the outermost pixel ring.
    const QRectF rf = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    p.save();
    // An invalid colour means no outline, so callers can ask for a fill alone.
    p.setPen(border.isValid() ? QPen(border, 1.0) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawRoundedRect(rf, radius, radius);
    p.restore();
}

void Card(QPainter& p, const QRect& r, qreal radius) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, pal::kSurfaceHi);
    g.setColorAt(1.0, pal::kSurface);
    CrispRoundRect(p, r, radius, g, pal::kLine);
    // Top highlight, one pixel inside the border, clear of the rounded corners.
    HLine(p, r.left() + int(radius), r.right() - int(radius), r.top() + 1,
          QColor(255, 255, 255, 18));
}

void Well(QPainter& p, const QRect& r, qreal radius) {
    CrispRoundRect(p, r, radius, pal::kWell, QColor(0x20, 0x26, 0x31));
    // Inner shadow along the top edge.
    HLine(p, r.left() + int(radius), r.right() - int(radius), r.top() + 1, QColor(0, 0, 0, 120));
}

// Both ends are included: 0 to 189 fills 190 pixels. Reversed ends draw nothing, which covers
// boxes too narrow for their inset highlight.
void HLine(QPainter& p, int x0, int x1, int y, const QColor& c) {
    if (x1 < x0) {
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(x0, y, x1 - x0 + 1, 1), c);
    p.restore();
}

void VLine(QPainter& p, int x, int y0, int y1, const QColor& c) {
    if (y1 < y0) {
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(x, y0, 1, y1 - y0 + 1), c);
    p.restore();
}

void Text(QPainter& p, const QRect& r, const QString& text, const QFont& f, const QColor& c,
          int align) {
    p.save();
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, align, text);
    p.restore();
}

int TextWidth(const QString& text, const QFont& f) {
    return QFontMetrics(f).horizontalAdvance(text);
}

// Pixels with alpha below `threshold` become fully transparent; the others keep their value. The
// conversion comes first because the loop reads each pixel as a 32-bit QRgb.
void CleanAlpha(QImage& image, int threshold) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) < threshold) {
                line[x] = 0;
            }
        }
    }
}

// Names must be unique within a run, since a second picture would go to the same path. AddGerman
// neither checks nor records names.
void ImageSink::Add(const std::string& name, const QImage& image) {
    if (names_.count(name) != 0) {
        throw Error("skin picture painted twice: " + name);
    }
    names_[name] = true;
    Write(root_ + "/grfx/" + name + ".qmon", image, "PNG");
}

// The language appears in both folder and file name: tray_bg becomes
// grfx/de_DE/de_DE_tray_bg.qmon. The content is PNG despite the extension.
void ImageSink::AddGerman(const std::string& name, const QImage& image) {
    Write(root_ + "/grfx/de_DE/de_DE_" + name + ".qmon", image, "PNG");
}

void ImageSink::AddFile(const std::string& relative_path, const QImage& image, const char* format) {
    Write(root_ + "/" + relative_path, image, format);
}

// Encodes in memory first, so a picture that cannot be encoded throws before a folder or file is
// touched. The count rises only after a successful write and includes German pictures and those
// from AddFile.
void ImageSink::Write(const std::string& path, const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, format)) {
        throw Error("cannot encode skin picture " + path);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    platform::WriteFileAtomically(path, std::string_view(bytes.constData(), bytes.size()));
    ++count_;
}

} // namespace qmon::skin
