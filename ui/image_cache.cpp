#include "ui/image_cache.h"

#include <sys/stat.h>

namespace qmon::ui {

ImageCache::ImageCache(Decoder decode, std::size_t capacity)
    : decode_(std::move(decode)), capacity_(capacity) {}

QImage ImageCache::Load(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Let the decoder report the missing file in its own words.
        return decode_(path);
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
    QImage image = decode_(path);
    std::lock_guard lock(mutex_);
    if (entries_.size() >= capacity_ && entries_.find(path) == entries_.end()) {
        entries_.clear(); // a skin has far fewer pictures; this only bounds a runaway caller
    }
    entries_[path] = Entry{identity, image};
    return image;
}

std::size_t ImageCache::Size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace qmon::ui
