#include "ui/image_cache.h"

#include "platform/error.h"

#include <QHashFunctions>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qmon::ui {

namespace {

bool HasTranslucentPixel(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return false;
    }
    const QImage argb = image.format() == QImage::Format_ARGB32 ||
                                image.format() == QImage::Format_ARGB32_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                return true;
            }
        }
    }
    return false;
}

std::size_t HashOfPixels(const QImage& image) {
    std::size_t seed = qHashMulti(0, image.width(), image.height(), int(image.format()));
    const auto rowBytes =
        static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.depth()) / 8;
    for (int y = 0; y < image.height(); ++y) {
        seed = qHashBits(image.constScanLine(y), rowBytes, seed);
    }
    return seed;
}

} // namespace

QImage InDisplayFormat(QImage image) {
    if (image.isNull()) {
        return image;
    }
    const QImage::Format format =
        HasTranslucentPixel(image) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == format ? image : image.convertToFormat(format);
}

ImageCache::ImageCache(Decoder decode, std::size_t capacity)
    : decode_(std::move(decode)), capacity_(capacity) {}

QImage ImageCache::Shared(const QImage& image) {
    const std::size_t hash = HashOfPixels(image);
    const auto [first, last] = byContent_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (it->second == image) {
            return it->second;
        }
    }
    byContent_.emplace(hash, image);
    return image;
}

QImage ImageCache::Load(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Reported here: a decoder would try every picture suffix on the name first, and
        // every localized picture that a skin does not have is looked for at start-up.
        throw Error("cannot open image \"" + path + "\": " + std::strerror(errno));
    }
    const Identity identity{
        static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(path);
        if (found != entries_.end() && found->second.identity == identity) {
            return found->second.image; // shares the pixels; QImage copies on write
        }
    }
    const QImage decoded = InDisplayFormat(decode_(path));
    std::lock_guard lock(mutex_);
    if ((entries_.size() >= capacity_ && entries_.find(path) == entries_.end()) ||
        byContent_.size() >= capacity_) {
        // A skin has far fewer pictures; this only bounds a runaway caller.
        entries_.clear();
        byContent_.clear();
    }
    const QImage image = Shared(decoded);
    entries_[path] = Entry{identity, image};
    return image;
}

std::size_t ImageCache::Size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace qmon::ui
