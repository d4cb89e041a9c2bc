/*
 * Checks the image cache and the transparent margin trimming against PNG files that the tests
 * write to disk themselves. The fixture gives the cache a decoder that counts its calls, so a test
 * can tell a kept picture from one decoded afresh, while comparing pixel addresses tells shared
 * pixels from copied ones. A test writes a file, asks the cache for it as an image, a lazily
 * decoded handle or a trimmed picture, and then reads the counter and the number of entries.
 * Replacing the file between two requests must bring a new decode.
 */
#include "ui/image_cache.h"

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <initializer_list>
#include <string>
#include <utility>

namespace qmon::ui {
namespace {

// The height is fixed at 2, so tests tell pictures apart by width or colour. ARGB32 keeps the
// alpha channel, which lets a half transparent colour survive the trip through PNG.
std::string PngBytes(int width, QColor color) {
    QImage image(width, 2, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class ImageCacheTest : public ::testing::Test {
protected:
    QImage Decode(const std::string& file) {
        // Counted before the load is tried, so a decode that fails counts as well. No format is
        // named below, so Qt goes by the file's content and the .qmon suffix does not matter.
        ++decodes;
        QImage image;
        if (!image.load(QString::fromStdString(file))) {
            throw Error("cannot open image \"" + file + "\"");
        }
        return image;
    }

    // Must stay ahead of dir and path: members are initialised in declaration order and both are
    // built from it.
    qmon::testing::TestDir testDir;
    std::string dir = testDir.str();
    std::string path = dir + "/picture.qmon";
    int decodes = 0;
    ImageCache cache{[this](const std::string& file) { return Decode(file); }};
};

TEST_F(ImageCacheTest, UnchangedFileIsDecodedOnceAndReplacedFileAgain) {
    platform::WriteFileAtomically(path, PngBytes(3, Qt::red));
    EXPECT_EQ(cache.Load(path).width(), 3);
    EXPECT_EQ(cache.Load(path).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(decodes, 1);
    // A new file under the same name (a new inode) is not served from the cache.
    platform::WriteFileAtomically(path, PngBytes(5, Qt::blue));
    EXPECT_EQ(cache.Load(path).width(), 5);
    EXPECT_EQ(decodes, 2);
}

TEST_F(ImageCacheTest, FailuresAreReportedEveryTimeAndNotKept) {
    try {
        cache.Load(dir + "/missing.qmon");
        // Without this line a load that wrongly succeeds would leave the try block and pass
        // unnoticed.
        ADD_FAILURE() << "a missing picture was loaded";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find(dir + "/missing.qmon"), std::string::npos)
            << error.what();
    }
    platform::WriteFileAtomically(path, "not a picture");
    EXPECT_THROW(cache.Load(path), Error);
    // The second attempt shows that the failure was neither remembered as a result nor turned into
    // an empty picture.
    EXPECT_THROW(cache.Load(path), Error);
    EXPECT_EQ(cache.Size(), 0u);
}

TEST_F(ImageCacheTest, ChangingACachedCopyLeavesTheCacheAlone) {
    platform::WriteFileAtomically(path, PngBytes(2, Qt::green));
    QImage copy = cache.Load(path);
    // QImage shares its pixels until one owner writes. This fill gives the copy pixels of its own,
    // so the cached picture must still be green.
    copy.fill(Qt::black);
    EXPECT_EQ(cache.Load(path).pixelColor(0, 0), QColor(Qt::green));
}

// What a picture looks like: drawn over an opaque background.
QImage Drawn(const QImage& picture) {
    QImage canvas(picture.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(30, 200, 90));
    QPainter painter(&canvas);
    painter.drawImage(0, 0, picture);
    // Ends the painting before the canvas is handed back, so no painter is active on the image
    // that gets compared.
    painter.end();
    return canvas;
}

TEST_F(ImageCacheTest, APixmapOfACachedPictureSharesItsPixelsAndLooksTheSame) {
    // Covers an opaque, a half transparent (alpha 128) and a fully transparent picture. All three
    // go to the same path, so each pass also needs the cache to notice the replaced file.
    for (const QColor color : {QColor(Qt::red), QColor(20, 40, 250, 128), QColor(0, 0, 0, 0)}) {
        SCOPED_TRACE(color.name(QColor::HexArgb).toStdString());
        platform::WriteFileAtomically(path, PngBytes(4, color));
        const QImage picture = cache.Load(path);
        // A canvas item holds a pixmap made from the picture: it must not copy the pixels.
        const QImage shown = QPixmap::fromImage(picture).toImage();
        EXPECT_EQ(shown.constBits(), picture.constBits());
        // Decode is called directly here, past the cache. Both pictures are drawn first because
        // they may look alike and still differ in pixel format, which a plain comparison would
        // report as a difference.
        EXPECT_EQ(Drawn(picture), Drawn(Decode(path)));
    }
}

TEST_F(ImageCacheTest, PicturesWithTheSamePixelsAreKeptOnce) {
    const std::string twin = dir + "/twin.qmon";
    const std::string other = dir + "/other.qmon";
    platform::WriteFileAtomically(path, PngBytes(3, Qt::red));
    platform::WriteFileAtomically(twin, PngBytes(3, Qt::red));
    platform::WriteFileAtomically(other, PngBytes(3, Qt::blue));
    // Held for the whole test, so its pixel buffer cannot be freed and its address reused by a
    // later picture.
    const QImage first = cache.Load(path);
    EXPECT_EQ(cache.Load(twin).constBits(), first.constBits());
    EXPECT_NE(cache.Load(other).constBits(), first.constBits());
    // Equal pixels are found only after decoding, so the twin costs a decode too. The size below
    // counts files, 3, although they share 2 pixel buffers.
    EXPECT_EQ(decodes, 3);
    EXPECT_EQ(cache.Size(), 3u);
}

TEST_F(ImageCacheTest, AHandleIsDecodedWhenFirstDrawnOnceForEveryHandleOfItsFile) {
    platform::WriteFileAtomically(path, PngBytes(3, Qt::red));
    const Picture first = cache.Get(path);
    const Picture second = cache.Get(path);
    // The size comes from the file's header; nothing is decoded before a handle is drawn.
    EXPECT_EQ(first.Size(), QSize(3, 2));
    EXPECT_FALSE(second.IsDecoded());
    EXPECT_EQ(decodes, 0);
    const QImage drawn = first.Image();
    EXPECT_TRUE(second.IsDecoded());
    EXPECT_EQ(second.Image().constBits(), drawn.constBits());
    EXPECT_EQ(second.Image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(decodes, 1);
    // A missing file fails on Get itself, whereas a file with unreadable content still yields a
    // handle and fails when drawn.
    EXPECT_THROW(cache.Get(dir + "/missing.qmon"), Error);
}

TEST_F(ImageCacheTest, APictureNoHandleHoldsIsLetGoAndDecodedAfreshWhenAskedFor) {
    platform::WriteFileAtomically(path, PngBytes(3, Qt::red));
    {
        const Picture held = cache.Get(path);
        held.Image();
        EXPECT_EQ(cache.Size(), 1u);
    }
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_FALSE(cache.Get(path).IsDecoded());
    EXPECT_EQ(cache.Get(path).Image().width(), 3);
    // One decode came from the held handle and one from the temporary handle above, which found
    // nothing left to reuse.
    EXPECT_EQ(decodes, 2);
    // What Load hands out stays with the cache.
    cache.Load(path);
    EXPECT_TRUE(cache.Get(path).IsDecoded());
    EXPECT_EQ(decodes, 3);
}

TEST_F(ImageCacheTest, AFileThatIsNoPictureFailsWhenDrawnAndAgainNextTime) {
    platform::WriteFileAtomically(path, "not a picture");
    const Picture picture = cache.Get(path);
    // With no readable header the size is empty instead of an error.
    EXPECT_TRUE(picture.Size().isEmpty());
    EXPECT_THROW(picture.Image(), Error);
    EXPECT_THROW(picture.Image(), Error);
    EXPECT_FALSE(picture.IsDecoded());
    EXPECT_EQ(decodes, 2);
}

TEST(ImageCacheCapacity, AFullCacheStartsOverInsteadOfGrowing) {
    int decodes = 0;
    ImageCache cache(
        [&decodes](const std::string&) {
            ++decodes;
            return QImage(1, 1, QImage::Format_ARGB32);
        },
        2);
    // These files exist without any setup, and the decoder above ignores what is in them. With a
    // capacity of 2 the entries go 1, 2, and the third file empties the cache before it is added,
    // which leaves 1.
    for (const char* file : {"/proc/self/stat", "/proc/self/status", "/proc/self/cmdline"}) {
        cache.Load(file);
    }
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(decodes, 3);
}

// A 6x4 transparent picture with the given pixels set.
QImage WithPixels(std::initializer_list<std::pair<QPoint, QColor>> pixels) {
    QImage image(6, 4, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before single ones are set.
    image.fill(Qt::transparent);
    for (const auto& [at, color] : pixels) {
        image.setPixelColor(at, color);
    }
    return image;
}

TEST(TrimTransparentMargins, KeepsWhatIsVisibleWhereItStands) {
    const QColor halfRed(255, 0, 0, 128);
    struct Case {
        const char* name;
        QImage image;
        QRect kept;
    };
    QImage opaque(6, 4, QImage::Format_RGB32);
    opaque.fill(Qt::blue);
    // The kept rectangle spans the visible pixels: (2,1) and (4,2) give columns 2 to 4 and rows 1
    // to 2, so 3x2 at (2,1). Alpha 1 already counts as visible, and a picture with nothing visible
    // keeps one pixel, not an empty image.
    const Case cases[] = {
        {"inner block", WithPixels({{{2, 1}, Qt::red}, {{4, 2}, halfRed}}), QRect(2, 1, 3, 2)},
        {"touching the corners", WithPixels({{{0, 0}, Qt::red}, {{5, 3}, Qt::red}}),
         QRect(0, 0, 6, 4)},
        {"one faint pixel", WithPixels({{{5, 0}, QColor(0, 0, 0, 1)}}), QRect(5, 0, 1, 1)},
        {"nothing visible", WithPixels({}), QRect(0, 0, 1, 1)},
        {"opaque", opaque, QRect(0, 0, 6, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrimmedImage trimmed = TrimTransparentMargins(c.image);
        EXPECT_EQ(QRect(trimmed.offset, trimmed.image.size()), c.kept);
        // Drawn at its offset over any background, the kept part looks exactly like the whole.
        QImage whole(8, 6, QImage::Format_RGB32);
        whole.fill(Qt::darkGreen);
        // Copied before anything is drawn, so both canvases start out equal. They are one pixel
        // larger than the picture on each side, which would expose a part drawn out of place.
        QImage part = whole.copy();
        // The temporary painter ends with its statement, so both drawings are complete when they
        // are compared.
        QPainter(&whole).drawImage(QPoint(1, 1), c.image);
        QPainter(&part).drawImage(QPoint(1, 1) + trimmed.offset, trimmed.image);
        EXPECT_EQ(part, whole);
    }
}

TEST_F(ImageCacheTest, ATrimmedPictureIsKeptUntilItsFileIsReplaced) {
    QImage lit(5, 3, QImage::Format_ARGB32);
    lit.fill(Qt::transparent);
    lit.setPixelColor(3, 1, Qt::red);
    const auto save = [&](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        platform::WriteFileAtomically(path, bytes.toStdString());
    };
    save(lit);
    const TrimmedImage first = cache.LoadTrimmed(path);
    EXPECT_EQ(QRect(first.offset, first.image.size()), QRect(3, 1, 1, 1));
    EXPECT_EQ(first.image.pixelColor(0, 0), QColor(Qt::red));
    cache.LoadTrimmed(path);
    EXPECT_EQ(decodes, 1);
    // The visible pixels are now (0,0) and (3,1), so the box grows from 1x1 at (3,1) to 4x2 at the
    // origin.
    lit.setPixelColor(0, 0, Qt::blue);
    save(lit);
    EXPECT_EQ(QRect(cache.LoadTrimmed(path).offset, cache.LoadTrimmed(path).image.size()),
              QRect(0, 0, 4, 2));
    // Both calls above shared the one decode that the replaced file needed.
    EXPECT_EQ(decodes, 2);
    EXPECT_THROW(cache.LoadTrimmed(dir + "/missing.qmon"), Error);
}

} // namespace
} // namespace qmon::ui
