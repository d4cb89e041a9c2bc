#include "host/hwmon/chips.h"

#include "host/hwmon/attribute.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <memory>

namespace qmon::host {
namespace {

// realpath(3) as a string, or nothing when the path does not resolve.
std::optional<std::string> RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

// `path` with the resolved root taken off its front, or nothing when it lies outside the
// root (a link in a recorded tree that points out of it).
std::optional<std::string> StripRoot(const std::string& path, const std::string& real_root) {
    if (real_root.empty()) {
        return path;
    }
    if (path.size() <= real_root.size() || path.compare(0, real_root.size(), real_root) != 0 ||
        path[real_root.size()] != '/') {
        return std::nullopt;
    }
    return path.substr(real_root.size());
}

// A chip name as drivers give it: short, printable, no blanks. '/', '@' and '#' are kept
// out so that a key always splits back into its parts.
bool IsPlausibleName(const std::string& name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return c > ' ' && c < 0x7f && c != '/' && c != '@' && c != '#';
    });
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

struct Found {
    HwmonChip chip;
    std::string real_dir; // orders two chips with the same key
};

std::optional<Found> ReadChip(const std::string& class_dir, const std::string& entry,
                              const std::string& real_root) {
    const std::string dir = class_dir + "/" + entry;
    auto name = ReadAttribute(dir + "/name");
    if (!name) {
        // Drivers of old kernels kept the name beside the device's own attributes.
        name = ReadAttribute(dir + "/device/name");
    }
    if (!name || !IsPlausibleName(*name)) {
        return std::nullopt;
    }
    const auto real_dir = RealPath(dir);
    if (!real_dir) {
        return std::nullopt;
    }
    std::optional<std::string> device = RealPath(dir + "/device");
    if (!device) {
        device = real_dir;
    }
    const auto device_path = StripRoot(*device, real_root);
    if (!device_path || !StripRoot(*real_dir, real_root)) {
        return std::nullopt;
    }
    return Found{HwmonChip{*name + "@" + *device_path, *name, dir}, *real_dir};
}

} // namespace

std::vector<HwmonChip> ListHwmonChips(const std::string& root) {
    std::string real_root;
    if (!root.empty()) {
        const auto resolved = RealPath(root);
        if (!resolved) {
            return {};
        }
        // A root of "/" is the real machine.
        real_root = *resolved == "/" ? std::string() : *resolved;
    }
    const std::string class_dir = real_root + "/sys/class/hwmon";
    std::unique_ptr<DIR, DirCloser> listing(::opendir(class_dir.c_str()));
    if (!listing) {
        return {};
    }
    std::vector<Found> found;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string entry_name = entry->d_name;
        if (entry_name.empty() || entry_name[0] == '.') {
            continue;
        }
        if (auto chip = ReadChip(class_dir, entry_name, real_root)) {
            found.push_back(std::move(*chip));
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.chip.key != b.chip.key ? a.chip.key < b.chip.key : a.real_dir < b.real_dir;
    });
    std::vector<HwmonChip> chips;
    chips.reserve(found.size());
    std::string previous_key;
    int repeat = 0;
    for (Found& item : found) {
        repeat = item.chip.key == previous_key ? repeat + 1 : 1;
        previous_key = item.chip.key;
        if (repeat > 1) {
            item.chip.key += "#" + std::to_string(repeat);
        }
        chips.push_back(std::move(item.chip));
    }
    return chips;
}

} // namespace qmon::host
