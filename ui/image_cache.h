#pragma once
// Skin pictures by path. A widget takes a handle when it is built and the pixels are decoded
// when it is first drawn; handles of one file share one decoded copy, and the cache lets it
// go with the last handle. A handle is shared only while the file keeps its inode, size and
// modification time; a replaced file is read afresh.
//
// Pictures are kept in the pixel format a display pixmap uses (opaque pictures as RGB32,
// the others premultiplied), so that a canvas item made from one shares its pixels instead
// of holding a converted copy; and pictures with the same pixels, whatever their file
// names, are kept once.

#include "ui/picture.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qmon::ui {

// `image` in the format a pixmap made from it would have: RGB32 when every pixel is
// opaque, premultiplied ARGB32 otherwise. Drawn, both look exactly like `image`.
QImage InDisplayFormat(QImage image);

// A picture without its fully transparent margins, and where that part stands in the whole:
// drawn at `offset` from where the whole would be drawn, it looks exactly like the whole.
struct TrimmedImage {
    QImage image;
    QPoint offset;
};

// `image` less the rows and columns at its edges whose every pixel is fully transparent (a
// copy that shares nothing with `image`). A picture with nothing visible keeps one pixel.
TrimmedImage TrimTransparentMargins(const QImage& image);

class ImageCache {
public:
    using Decoder = std::function<QImage(const std::string& path)>;

    // `decode` reads a file and throws qmon::Error when it cannot; failures are not kept. A
    // file that is not there is reported without the decoder.
    explicit ImageCache(Decoder decode, std::size_t capacity = 4096);

    // A handle of the picture at `path`, not decoded yet; callable from any thread. Throws
    // qmon::Error when there is no such file.
    Picture Get(const std::string& path);
    // The picture at `path`, decoded now and held by the cache itself from then on: for
    // pictures drawn afresh again and again, such as digits; callable from any thread.
    QImage Load(const std::string& path);
    // The picture at `path` without its transparent margins, decoded now and that part held
    // by the cache from then on: for series of pictures of one size that are mostly
    // transparent, such as the lit sections of a gauge; callable from any thread.
    TrimmedImage LoadTrimmed(const std::string& path);

    // Pictures that some handle or the cache itself holds.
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
        std::weak_ptr<detail::PictureSlot> slot;
    };
    struct TrimmedEntry {
        Identity identity;
        TrimmedImage picture;
    };

    // The file's identity; throws qmon::Error when there is no such file.
    static Identity IdentityOf(const std::string& path);
    // The decoder and the pictures decoded so far by their pixels, shared with the handles.
    struct Pixels;

    // Forgets the files no handle holds any more. Called with mutex_ held.
    void DropUnheld();

    std::shared_ptr<Pixels> pixels_;
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<std::string, Picture> held_;         // what Load keeps
    std::unordered_map<std::string, TrimmedEntry> trimmed_; // what LoadTrimmed keeps
};

} // namespace qmon::ui
