/*
 * Lists a chip's directory, matches each file name against the attribute families' value files,
 * and turns the sorted matches into readings with cleaned labels. Values are not read here; the
 * family pointer and channel number kept in a reading let other code build its file names later.
 */
#include "host/sensors/scan.h"

#include "host/hwmon/attribute.h"

#include <algorithm>
#include <dirent.h>
#include <memory>

namespace qmon::host {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Printable ASCII only, at most 64 bytes: a label is shown on screen and in JSON.
std::string CleanLabel(const std::optional<std::string>& text) {
    if (!text || text->size() > 64) {
        return {};
    }
    std::string label = *text;
    // Trailing spaces go first, so a label of spaces alone becomes empty and counts as no label.
    while (!label.empty() && label.back() == ' ') {
        label.pop_back();
    }
    const bool clean = std::all_of(label.begin(), label.end(), [](char c) {
        // char may be signed; as unsigned, bytes from 0x80 up compare as large numbers and are
        // refused by the upper bound.
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7f;
    });
    return clean ? label : std::string();
}

} // namespace

// Joins prefix, number and suffix: "pwm", 2 and "_enable" give "pwm2_enable". The family must be
// set, as ScanChip() does.
std::string ChipReading::Attribute(std::string_view suffix) const {
    std::string name(family->prefix);
    name += std::to_string(channel);
    name += suffix;
    return name;
}

std::vector<ChipReading> ScanChip(const HwmonChip& chip) {
    std::unique_ptr<DIR, DirCloser> listing(::opendir(chip.dir.c_str()));
    if (!listing) {
        return {};
    }
    std::vector<std::pair<std::size_t, int>> found; // (family position, channel)
    const auto& families = AttributeFamilies();
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view file = entry->d_name;
        for (std::size_t f = 0; f < families.size(); ++f) {
            if (const auto channel =
                    MatchChannel(file, families[f]->prefix, families[f]->input_suffix)) {
                found.emplace_back(f, *channel);
                // A file counts for the first family that matches, so it cannot give two readings.
                break;
            }
        }
    }
    // readdir() promises no order. Sorting the number pairs puts channel 2 before channel 10,
    // which sorting file names would not.
    std::sort(found.begin(), found.end());
    std::vector<ChipReading> readings;
    readings.reserve(found.size());
    for (const auto& [f, channel] : found) {
        ChipReading reading;
        reading.family = families[f];
        reading.chip_key = chip.key;
        reading.chip_name = chip.name;
        reading.channel = channel;
        reading.label = CleanLabel(ReadAttribute(chip.dir + "/" + reading.Attribute("_label")));
        readings.push_back(std::move(reading));
    }
    return readings;
}

} // namespace qmon::host
