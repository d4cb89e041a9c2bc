#pragma once
// A skin picture held by reference. Widgets hold one from the moment they are built; its
// pixels are decoded when it is first drawn, once for every handle of the same file, and
// freed when the last handle of that file goes.

#include <QImage>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qmon::ui {

namespace detail {

// What the handles of one picture share. `decode` runs at most once successfully.
struct PictureSlot {
    std::string path;
    std::function<std::shared_ptr<const QImage>()> decode;
    std::mutex mutex;
    std::shared_ptr<const QImage> image; // null until decoded
};

} // namespace detail

class Picture {
public:
    // A picture already in memory (generated pictures, tests); nothing is decoded later.
    Picture(QImage image);
    explicit Picture(std::shared_ptr<detail::PictureSlot> slot);

    // The pixels, decoded on the first call from any handle; callable from any thread.
    // Throws qmon::Error when the file cannot be decoded (and tries again next time).
    QImage Image() const;
    // The picture's size, from the file's header while its pixels are not decoded; an empty
    // size when the header cannot be read.
    QSize Size() const;
    // Whether the pixels are in memory now.
    bool IsDecoded() const;
    // The file the picture comes from; empty for one made in memory.
    const std::string& Path() const { return slot_->path; }

private:
    std::shared_ptr<detail::PictureSlot> slot_;
};

} // namespace qmon::ui
