#pragma once
// Decoded skin pictures kept by path, so a gauge that redraws does not decode its pictures
// from disk again. An entry is reused only while the file keeps its inode, size and
// modification time; a replaced file is read afresh.

#include <QImage>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qmon::ui {

class ImageCache {
public:
    using Decoder = std::function<QImage(const std::string& path)>;

    // `decode` reads a file and throws qmon::Error when it cannot; failures are not kept.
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

    Decoder decode_;
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace qmon::ui
