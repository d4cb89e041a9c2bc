#pragma once
// Drawing helpers shared by every skin picture: the palette, crisp panels and wells, text
// in the skin's caption faces, and the image sink that writes the pictures to disk.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <map>
#include <string>

namespace qmon::skin {

// The palette: dark graphite surfaces, one blue for controls, cyan for readings and a
// clear hot colour.
namespace pal {
inline const QColor kBase{0x0C, 0x0F, 0x13};
inline const QColor kSurface{0x14, 0x18, 0x1F};
inline const QColor kSurfaceHi{0x1B, 0x20, 0x29};
inline const QColor kWell{0x09, 0x0B, 0x0F};
inline const QColor kLine{0x26, 0x2D, 0x38};
inline const QColor kLineHi{0x36, 0x3F, 0x4D};
inline const QColor kText{0xE8, 0xEC, 0xF2};
inline const QColor kTextDim{0x8C, 0x97, 0xAB};
inline const QColor kTextFaint{0x4E, 0x57, 0x68};
inline const QColor kAccent{0x33, 0x66, 0xFF};
inline const QColor kAccentHi{0x5C, 0x85, 0xFF};
inline const QColor kAccentLo{0x1F, 0x45, 0xC2};
inline const QColor kCyan{0x38, 0xC8, 0xFF};
inline const QColor kHot{0xFF, 0x4A, 0x2E};
inline const QColor kWarm{0xFF, 0xA8, 0x2E};
inline const QColor kGood{0x2E, 0xD4, 0x7A};
} // namespace pal

// A blank ARGB picture of the given size, fully transparent.
QImage Blank(int w, int h);
// A painter with antialiasing on, for `image`.
void BeginPainter(QPainter& p, QImage& image);

// The caption face (DejaVu Sans), `px` pixels high, bold or not, with extra letter spacing.
QFont CaptionFont(int px, bool bold = true, qreal spacing = 0.6);

// A rounded rectangle whose 1-pixel border lies exactly on pixel rows and columns.
void CrispRoundRect(QPainter& p, const QRect& r, qreal radius, const QBrush& fill,
                    const QColor& border);
// A raised card: soft vertical gradient, dark border and a one-pixel top highlight.
void Card(QPainter& p, const QRect& r, qreal radius = 6);
// A sunken reading well.
void Well(QPainter& p, const QRect& r, qreal radius = 4);
// Single-pixel lines.
void HLine(QPainter& p, int x0, int x1, int y, const QColor& c);
void VLine(QPainter& p, int x, int y0, int y1, const QColor& c);
// Text in `r` with Qt alignment flags.
void Text(QPainter& p, const QRect& r, const QString& text, const QFont& f, const QColor& c,
          int align = Qt::AlignLeft | Qt::AlignVCenter);
// Width of `text` in `f`, in pixels.
int TextWidth(const QString& text, const QFont& f);

// Pixels with almost no coverage become exactly transparent (0x00000000), so that a
// button's key colour (its top-right pixel) is one exact value all round its outline.
void CleanAlpha(QImage& image, int threshold = 10);

// A text in the two languages that ship: English and German.
struct Words {
    QString en;
    QString de;
    bool Localized() const { return !de.isEmpty() && de != en; }
};

// Collects the pictures and writes them: `<root>/grfx/<name>.qmon` and, for German
// versions, `<root>/grfx/de_DE/de_DE_<name>.qmon`. Files are PNG bytes; the reader opens
// images by content. Writing is atomic per file.
class ImageSink {
public:
    explicit ImageSink(std::string root) : root_(std::move(root)) {}
    void Add(const std::string& name, const QImage& image);
    void AddGerman(const std::string& name, const QImage& image);
    // Writes an image under the root in the format its suffix names (BMP, ICO).
    void AddFile(const std::string& relative_path, const QImage& image, const char* format);
    int Count() const { return count_; }

private:
    void Write(const std::string& path, const QImage& image, const char* format);
    std::string root_;
    std::map<std::string, bool> names_;
    int count_ = 0;
};

} // namespace qmon::skin
