/*
 * Holds the latest sample of each table reading in memory, so that the getters copy one field
 * under a short lock and never touch a file. A pass copies the samples, fills the copy from the
 * chips' files without holding mutex_, searches for chips that are gone, then publishes samples
 * and directories together. pass_mutex_ is taken before mutex_ and held for the whole pass or
 * re-read. The constructor reads thresholds alone, so values, modes and directories stay empty
 * until the first Update().
 */
#include "host/sensors/live_readings.h"

#include "host/hwmon/attribute.h"

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace qmon::host {
namespace {

// Given a null buffer, realpath() allocates the result with malloc, hence std::free as the
// deleter. A path that cannot be resolved gives an empty string, which ReadValues() takes as a
// chip that is gone.
std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace

LiveReadings::LiveReadings(std::string root, SensorTable table,
                           std::chrono::milliseconds search_interval)
    : root_(std::move(root)), table_(std::move(table)), search_interval_(search_interval) {
    for (const HwmonChip& chip : table_.chips) {
        Chip c;
        c.key = chip.key;
        c.dir = RealPath(chip.dir);
        // Positions in table_.readings are kept rather than copies; the same position indexes
        // samples_ and dirs_, so the table must not be reordered after this.
        for (std::size_t i = 0; i < table_.readings.size(); ++i) {
            if (table_.readings[i].chip_key == chip.key) {
                c.readings.push_back(i);
            }
        }
        chips_.push_back(std::move(c));
    }
    samples_.resize(table_.readings.size());
    dirs_.resize(table_.readings.size());
    std::vector<Sample> samples(table_.readings.size());
    for (const Chip& chip : chips_) {
        ReadThresholds(chip, samples);
    }
    std::lock_guard lock(mutex_);
    samples_ = std::move(samples);
}

void LiveReadings::ReadThresholds(const Chip& chip, std::vector<Sample>& samples) const {
    // Tries the suffixes in order and stops at the first file that can be read, even if
    // ConvertRaw() then yields nothing for its number.
    const auto first = [&](const ChipReading& r, const auto& suffixes) {
        for (const std::string_view suffix : suffixes) {
            // A blank suffix would name the bare channel, which for a fan output is the duty file
            // ("pwm2"), and its duty would pass for a threshold.
            if (suffix.empty()) {
                continue;
            }
            if (const auto raw = ReadIntegerAttribute(chip.dir + "/" + r.Attribute(suffix))) {
                return ConvertRaw(*r.family, *raw);
            }
        }
        return std::optional<double>();
    };
    for (const std::size_t i : chip.readings) {
        const ChipReading& r = table_.readings[i];
        samples[i].high = first(r, r.family->high_suffixes);
        samples[i].low = first(r, r.family->low_suffixes);
    }
}

bool LiveReadings::ReadValues(Chip& chip, std::vector<Sample>& samples) const {
    if (chip.dir.empty()) {
        return false;
    }
    // True on a chip's first pass and after Update() or Relocate() changed its directory.
    // Otherwise the files opened earlier are used again.
    if (chip.filesDir != chip.dir || chip.inputs.size() != chip.readings.size()) {
        chip.inputs.clear();
        chip.modes.clear();
        for (const std::size_t i : chip.readings) {
            const ChipReading& r = table_.readings[i];
            chip.inputs.emplace_back(chip.dir + "/" + r.InputAttribute());
            // A reading that is no fan output gets an empty path as a placeholder, so that
            // modes[k], inputs[k] and readings[k] stay about the same channel.
            chip.modes.emplace_back(r.family->kind == ReadingKind::kDuty
                                        ? chip.dir + "/" + r.Attribute("_enable")
                                        : std::string());
        }
        chip.filesDir = chip.dir;
    }
    bool any_read = false;
    // k counts within this chip, i within the whole table: with readings {4, 5}, k = 1 reads
    // inputs[1] into samples[5].
    for (std::size_t k = 0; k < chip.readings.size(); ++k) {
        const std::size_t i = chip.readings[k];
        const ChipReading& r = table_.readings[i];
        Sample& s = samples[i];
        const auto raw = chip.inputs[k].ReadInteger();
        any_read = any_read || raw.has_value();
        // A failed read clears the value instead of leaving the one carried over from the last
        // pass.
        s.value = raw ? ConvertRaw(*r.family, *raw) : std::nullopt;
        if (r.family->kind == ReadingKind::kDuty) {
            s.mode = chip.modes[k].ReadInteger();
        }
    }
    // Single attributes may fail (a sleeping device answers EIO); the chip is gone only when
    // its directory is.
    return any_read || ::access((chip.dir + "/name").c_str(), F_OK) == 0;
}

// Looks up the lost chips by key in a fresh listing and reads those it finds within the same pass.
// It uses last_search_ without a lock of its own, so it must run under pass_mutex_.
void LiveReadings::Relocate(std::vector<Chip*>& lost, std::vector<Sample>& samples) {
    const auto now = std::chrono::steady_clock::now();
    // One timer serves all chips: with an interval of 1 s and a search at 0 s, a pass at 0.4 s
    // returns here and one at 1.0 s searches, even if a chip went missing in between.
    if (last_search_ && now - *last_search_ < search_interval_) {
        return;
    }
    last_search_ = now;
    const std::vector<HwmonChip> present = ListHwmonChips(root_);
    for (Chip* chip : lost) {
        for (const HwmonChip& candidate : present) {
            if (candidate.key == chip->key) {
                chip->dir = RealPath(candidate.dir);
                // The thresholds carried over date from before the chip went away, so they are
                // read anew once the chip answers.
                if (ReadValues(*chip, samples)) {
                    ReadThresholds(*chip, samples);
                }
                break;
            }
        }
    }
}

// File reads happen between the two short holds of mutex_, so a slow chip delays other passes and
// re-reads but not the getters.
void LiveReadings::Update() {
    std::lock_guard pass(pass_mutex_);
    std::vector<Sample> samples;
    {
        std::lock_guard lock(mutex_);
        samples = samples_; // thresholds carry over
    }
    std::vector<Chip*> lost;
    for (Chip& chip : chips_) {
        if (!ReadValues(chip, samples)) {
            // With an empty directory the next ReadValues() returns false at once, so the chip
            // counts as lost in each pass until Relocate() finds its key.
            chip.dir.clear();
            chip.inputs.clear(); // no descriptors kept on a chip that is gone
            chip.modes.clear();
            chip.filesDir.clear();
            // ReadValues() leaves the samples alone when the directory is empty, so the old values
            // must be cleared here. The high and low thresholds stay.
            for (const std::size_t i : chip.readings) {
                samples[i].value.reset();
                samples[i].mode.reset();
            }
            lost.push_back(&chip);
        }
    }
    if (!lost.empty()) {
        Relocate(lost, samples);
    }
    // Built after Relocate(), so that a chip found again in this pass is published with its new
    // directory.
    std::vector<std::string> dirs(table_.readings.size());
    for (const Chip& chip : chips_) {
        for (const std::size_t i : chip.readings) {
            dirs[i] = chip.dir;
        }
    }
    // Both are replaced under one lock, so no getter sees a half-written set.
    std::lock_guard lock(mutex_);
    samples_ = std::move(samples);
    dirs_ = std::move(dirs);
}

// Opens the two files by path and changes this reading's value and mode; other samples and the
// thresholds stay. Holding pass_mutex_ keeps a pass that read the old duty from publishing it over
// this result.
void LiveReadings::UpdateOutput(std::size_t reading) {
    std::lock_guard pass(pass_mutex_);
    if (reading >= table_.readings.size()) {
        return;
    }
    const ChipReading& r = table_.readings[reading];
    if (r.family->kind != ReadingKind::kDuty) {
        return;
    }
    // ChipDirectory() locks mutex_ itself. Calling it after the lock below is taken would lock a
    // non-recursive mutex twice.
    const std::string dir = ChipDirectory(reading);
    if (dir.empty()) {
        return; // the chip is gone; a pass finds it again
    }
    const auto raw = ReadIntegerAttribute(dir + "/" + r.InputAttribute());
    const auto mode = ReadIntegerAttribute(dir + "/" + r.Attribute("_enable"));
    std::lock_guard lock(mutex_);
    samples_[reading].value = raw ? ConvertRaw(*r.family, *raw) : std::nullopt;
    samples_[reading].mode = mode;
}

std::optional<double> LiveReadings::Value(std::size_t reading) const {
    std::lock_guard lock(mutex_);
    return reading < samples_.size() ? samples_[reading].value : std::nullopt;
}

std::optional<std::int64_t> LiveReadings::Mode(std::size_t reading) const {
    std::lock_guard lock(mutex_);
    return reading < samples_.size() ? samples_[reading].mode : std::nullopt;
}

// Thresholds come from the constructor or from a chip found again; an ordinary pass does not
// refresh them.
std::optional<double> LiveReadings::High(std::size_t reading) const {
    std::lock_guard lock(mutex_);
    return reading < samples_.size() ? samples_[reading].high : std::nullopt;
}

std::optional<double> LiveReadings::Low(std::size_t reading) const {
    std::lock_guard lock(mutex_);
    return reading < samples_.size() ? samples_[reading].low : std::nullopt;
}

// Returns a copy, since a pass may replace dirs_ as soon as the lock is released.
std::string LiveReadings::ChipDirectory(std::size_t reading) const {
    std::lock_guard lock(mutex_);
    return reading < dirs_.size() ? dirs_[reading] : std::string();
}

} // namespace qmon::host
