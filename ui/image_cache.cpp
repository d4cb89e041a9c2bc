#include "ui/image_cache.h"

#include "platform/error.h"

#include <QHashFunctions>
#include <QRect>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace qmon::ui {

namespace {

// `image` itself when its pixels are 32-bit with alpha, else a 32-bit copy: one whose
// qAlpha of every pixel can be read straight from its scan lines.
QImage WithAlphaPerPixel(const QImage& image) {
    return image.format() == QImage::Format_ARGB32 ||
                   image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32);
}

bool HasTranslucentPixel(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return false;
    }
    const QImage argb = WithAlphaPerPixel(image);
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

struct ImageCache::Pixels {
    Decoder decode;
    std::size_t capacity;
    std::mutex mutex;
    // Every picture decoded that a handle still holds, by a hash of its pixels.
    std::unordered_multimap<std::size_t, std::weak_ptr<const QImage>> byContent;

    // The picture at `path`, or a decoded one with the same pixels.
    std::shared_ptr<const QImage> Decode(const std::string& path) {
        auto decoded = std::make_shared<const QImage>(InDisplayFormat(decode(path)));
        const std::size_t hash = HashOfPixels(*decoded);
        std::lock_guard lock(mutex);
        const auto [first, last] = byContent.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (auto kept = it->second.lock(); kept != nullptr && *kept == *decoded) {
                return kept;
            }
        }
        if (byContent.size() >= capacity) {
            std::erase_if(byContent, [](const auto& entry) { return entry.second.expired(); });
            if (byContent.size() >= capacity) {
                byContent.clear(); // a skin has far fewer pictures; this bounds a runaway caller
            }
        }
        byContent.emplace(hash, decoded);
        return decoded;
    }
};

TrimmedImage TrimTransparentMargins(const QImage& image) {
    if (image.isNull() || !image.hasAlphaChannel()) {
        return {image.copy(), QPoint(0, 0)};
    }
    const QImage argb = WithAlphaPerPixel(image);
    int left = argb.width();
    int right = -1;
    int top = argb.height();
    int bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {image.copy(0, 0, 1, 1), QPoint(0, 0)};
    }
    const QRect kept(QPoint(left, top), QPoint(right, bottom));
    return {image.copy(kept), kept.topLeft()};
}

ImageCache::ImageCache(Decoder decode, std::size_t capacity)
    : pixels_(std::make_shared<Pixels>()), capacity_(capacity) {
    pixels_->decode = std::move(decode);
    pixels_->capacity = capacity;
}

void ImageCache::DropUnheld() {
    std::erase_if(entries_, [](const auto& entry) { return entry.second.slot.expired(); });
}

ImageCache::Identity ImageCache::IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Reported here: a decoder would try every picture suffix on the name first, and
        // every localized picture that a skin does not have is looked for at start-up.
        throw Error("cannot open image \"" + path + "\": " + std::strerror(errno));
    }
    return Identity{static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                        st.st_mtim.tv_nsec};
}

Picture ImageCache::Get(const std::string& path) {
    const Identity identity = IdentityOf(path);
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(path);
    if (found != entries_.end() && found->second.identity == identity) {
        if (auto slot = found->second.slot.lock()) {
            return Picture(std::move(slot));
        }
    }
    if (found == entries_.end() && entries_.size() >= capacity_) {
        DropUnheld();
        if (entries_.size() >= capacity_) {
            // A skin has far fewer pictures; this only bounds a runaway caller.
            entries_.clear();
            held_.clear();
        }
    }
    auto slot = std::make_shared<detail::PictureSlot>();
    slot->path = path;
    slot->decode = [pixels = pixels_, path] { return pixels->Decode(path); };
    entries_[path] = Entry{identity, slot};
    return Picture(std::move(slot));
}

QImage ImageCache::Load(const std::string& path) {
    const Picture picture = Get(path);
    QImage image = picture.Image();
    std::lock_guard lock(mutex_);
    held_.insert_or_assign(path, picture);
    return image;
}

TrimmedImage ImageCache::LoadTrimmed(const std::string& path) {
    const Identity identity = IdentityOf(path);
    {
        std::lock_guard lock(mutex_);
        const auto found = trimmed_.find(path);
        if (found != trimmed_.end() && found->second.identity == identity) {
            return found->second.picture;
        }
    }
    // Decoded outside the lock and not through the shared pixels: only the trimmed copy stays.
    TrimmedImage trimmed = TrimTransparentMargins(InDisplayFormat(pixels_->decode(path)));
    std::lock_guard lock(mutex_);
    if (trimmed_.size() >= capacity_ && trimmed_.find(path) == trimmed_.end()) {
        trimmed_.clear(); // a skin has far fewer pictures; this bounds a runaway caller
    }
    trimmed_.insert_or_assign(path, TrimmedEntry{identity, trimmed});
    return trimmed;
}

std::size_t ImageCache::Size() const {
    std::lock_guard lock(mutex_);
    std::size_t held = 0;
    for (const auto& [path, entry] : entries_) {
        held += entry.slot.expired() ? 0 : 1;
    }
    return held;
}

} // namespace qmon::ui
