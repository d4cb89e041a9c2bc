/*
 * Finds the processor's current clock in MHz by scanning text that Linux exposes below a given
 * root. ReadProcessorMHz tries the cpufreq folders first and turns to /proc/cpuinfo only when no
 * folder gave a plausible figure. Both paths keep a running maximum and drop values outside the
 * same range, so an unreadable or odd entry is skipped instead of failing the whole reading.
 * Nothing is remembered between calls.
 */
#include "host/clock/processor_clock.h"

#include "host/hwmon/attribute.h"
#include "platform/small_file.h"

#include <charconv>
#include <dirent.h>
#include <memory>

namespace qmon::host {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Processors beyond this many are not looked at: the highest clock is found long before.
constexpr int kMaxProcessors = 1024;
// Plausible clocks of a running processor, MHz.
constexpr double kMinMHz = 1.0;
constexpr double kMaxMHz = 20000.0;

bool Plausible(double mhz) {
    return mhz >= kMinMHz && mhz <= kMaxMHz;
}

std::optional<double> HighestCpufreqMHz(const std::string& root) {
    const std::string cpus = root + "/sys/devices/system/cpu";
    std::unique_ptr<DIR, DirCloser> listing(::opendir(cpus.c_str()));
    if (!listing) {
        return std::nullopt;
    }
    std::optional<double> highest;
    int seen = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        // Accepts "cpu0" or "cpu12" but not neighbours such as "cpufreq" and "cpuidle", whose
        // fourth character is no digit. The length test rejects a bare "cpu", which the digit
        // search alone would let through.
        if (name.size() < 4 || !name.starts_with("cpu") ||
            name.find_first_not_of("0123456789", 3) != std::string_view::npos) {
            continue;
        }
        if (++seen > kMaxProcessors) {
            break;
        }
        const auto khz =
            ReadIntegerAttribute(cpus + "/" + std::string(name) + "/cpufreq/scaling_cur_freq");
        if (!khz) {
            continue;
        }
        // cpufreq reports kHz, so 3600000 becomes 3600.0 MHz.
        const double mhz = static_cast<double>(*khz) / 1000.0;
        if (Plausible(mhz) && (!highest || mhz > *highest)) {
            highest = mhz;
        }
    }
    return highest;
}

} // namespace

std::optional<double> HighestCpuinfoMHz(std::string_view cpuinfo) {
    std::optional<double> highest;
    while (!cpuinfo.empty()) {
        const auto end = cpuinfo.find('\n');
        std::string_view line = cpuinfo.substr(0, end);
        // A last line without a newline must empty the view here: npos + 1 wraps to 0, and the
        // same text would be scanned forever.
        cpuinfo = end == std::string_view::npos ? std::string_view() : cpuinfo.substr(end + 1);
        if (!line.starts_with("cpu MHz")) {
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string_view number = line.substr(colon + 1);
        // from_chars does not skip leading blanks, so they have to go before the number is parsed.
        while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) {
            number.remove_prefix(1);
        }
        double mhz = 0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), mhz);
        if (ec != std::errc() || ptr == number.data()) {
            continue;
        }
        if (Plausible(mhz) && (!highest || mhz > *highest)) {
            highest = mhz;
        }
    }
    return highest;
}

std::optional<double> ReadProcessorMHz(const std::string& root) {
    if (const auto mhz = HighestCpufreqMHz(root)) {
        return mhz;
    }
    // About 1.5 KiB a processor; 4 MiB covers thousands.
    const auto cpuinfo = platform::ReadSmallFile(root + "/proc/cpuinfo", std::size_t{4} << 20);
    return cpuinfo ? HighestCpuinfoMHz(*cpuinfo) : std::nullopt;
}

} // namespace qmon::host
