#include "ui/image_cache.h"

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "tests/platform/test_dir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <string>

namespace qmon::ui {
namespace {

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
        ++decodes;
        QImage image;
        if (!image.load(QString::fromStdString(file))) {
            throw Error("cannot open image \"" + file + "\"");
        }
        return image;
    }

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
    EXPECT_THROW(cache.Load(dir + "/missing.qmon"), Error);
    platform::WriteFileAtomically(path, "not a picture");
    EXPECT_THROW(cache.Load(path), Error);
    EXPECT_THROW(cache.Load(path), Error);
    EXPECT_EQ(cache.Size(), 0u);
}

TEST_F(ImageCacheTest, ChangingACachedCopyLeavesTheCacheAlone) {
    platform::WriteFileAtomically(path, PngBytes(2, Qt::green));
    QImage copy = cache.Load(path);
    copy.fill(Qt::black);
    EXPECT_EQ(cache.Load(path).pixelColor(0, 0), QColor(Qt::green));
}

TEST(ImageCacheCapacity, AFullCacheStartsOverInsteadOfGrowing) {
    int decodes = 0;
    ImageCache cache(
        [&decodes](const std::string&) {
            ++decodes;
            return QImage(1, 1, QImage::Format_ARGB32);
        },
        2);
    for (const char* file : {"/proc/self/stat", "/proc/self/status", "/proc/self/cmdline"}) {
        cache.Load(file);
    }
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(decodes, 3);
}

} // namespace
} // namespace qmon::ui
