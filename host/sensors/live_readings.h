#pragma once
// The current values of a sensor table's readings. Update() reads every value file once (the
// sampler's pass); the getters only return what the last pass read, so a caller on the GUI
// thread never waits for a slow chip. A chip that disappears (unplugged, a driver reloaded,
// a resume) leaves its readings without value until a later pass finds its key again, in
// whatever hwmonN directory it has then.
//
// Threads: any call from any thread; passes and single re-reads take turns.

#include "host/hwmon/attribute_file.h"
#include "host/sensors/sensor_table.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qmon::host {

class LiveReadings {
public:
    // `root` is the sysroot the table's chips were listed under ("" = this machine). A chip
    // that is gone is searched for at most once per `search_interval`.
    LiveReadings(std::string root, SensorTable table,
                 std::chrono::milliseconds search_interval = std::chrono::seconds(1));

    const SensorTable& Table() const { return table_; }

    // One pass over every value file, and over the thresholds of a chip seen again.
    void Update();
    // Reads a fan output's duty and mode again at once (after a write, so that the getters
    // give what the chip holds now, not what the last pass saw). Other readings: nothing.
    void UpdateOutput(std::size_t reading);

    // The reading's value in its family's unit (°C, rpm, V, 0-255); nothing when the last
    // pass could not read it or it was out of range.
    std::optional<double> Value(std::size_t reading) const;
    // A fan output's pwmN_enable (0 full speed, 1 manual, 2 and above the chip's own
    // control); nothing when unreadable or not an output.
    std::optional<std::int64_t> Mode(std::size_t reading) const;
    std::optional<double> High(std::size_t reading) const;
    std::optional<double> Low(std::size_t reading) const;

    // The hwmon directory the chip of a reading was last found in (for the fan-output
    // writer); empty while the chip is gone.
    std::string ChipDirectory(std::size_t reading) const;

private:
    struct Chip {
        std::string key;
        std::string dir; // the resolved directory, stable while the device lives
        std::vector<std::size_t> readings;
        // Per entry of `readings`: its value file and, for a fan output, its mode file, kept
        // open between passes; opened in `filesDir`, made again when `dir` changes.
        std::vector<AttributeFile> inputs;
        std::vector<AttributeFile> modes;
        std::string filesDir;
    };
    struct Sample {
        std::optional<double> value;
        std::optional<std::int64_t> mode;
        std::optional<double> high;
        std::optional<double> low;
    };

    void ReadThresholds(const Chip& chip, std::vector<Sample>& samples) const;
    // Reads the chip's values; false when the chip itself is gone.
    bool ReadValues(Chip& chip, std::vector<Sample>& samples) const;
    void Relocate(std::vector<Chip*>& lost, std::vector<Sample>& samples);

    std::string root_;
    SensorTable table_;
    std::vector<Chip> chips_; // touched under pass_mutex_ only
    std::chrono::milliseconds search_interval_;
    std::optional<std::chrono::steady_clock::time_point> last_search_;

    std::mutex pass_mutex_; // one pass or re-read at a time: a slower pass never overwrites
                            // a newer re-read
    mutable std::mutex mutex_;
    std::vector<Sample> samples_;
    std::vector<std::string> dirs_; // per reading, for ChipDirectory()
};

} // namespace qmon::host
