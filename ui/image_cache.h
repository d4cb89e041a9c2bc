#pragma once
// Decoded skin pictures kept by path, so a gauge that redraws does not decode its pictures
// from disk again. An entry is reused only while the file keeps its inode, size and
// modification time; a replaced file is read afresh.
//
// Pictures are kept in the pixel format a display pixmap uses (opaque pictures as RGB32,
// the others premultiplied), so that a canvas item made from one shares its pixels instead
// of holding a converted copy; and pictures with the same pixels, whatever their file
// names, are kept once.

#include <QImage>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qmon::ui {

// `image` in the format a pixmap made from it would have: RGB32 when every pixel is
// opaque, premultiplied ARGB32 otherwise. Drawn, both look exactly like `image`.
QImage InDisplayFormat(QImage image);

class ImageCache {
public:
    using Decoder = std::function<QImage(const std::string& path)>;

    // `decode` reads a file and throws qmon::Error when it cannot; failures are not kept. A
    // file that is not there is reported without the decoder.
    explicit ImageCache(Decoder decode, std::size_t capacity = 4096);

    // The picture at `path`; callable from any thread.
    QImage Load(const std::string& path);

    std::size_t Size() const;

private:
    struct Identity {
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const Identity&) const = default;
    };
    struct Entry {
        Identity identity;
        QImage image;
    };

    // The kept picture with the same pixels as `image`, or `image` itself, now kept.
    // Called with mutex_ held.
    QImage Shared(const QImage& image);

    Decoder decode_;
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    // Every picture decoded since the cache last started over, by a hash of its pixels.
    std::unordered_multimap<std::size_t, QImage> byContent_;
};

} // namespace qmon::ui
