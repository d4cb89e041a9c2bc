#pragma once
// Performance counters read from a /proc tree: per-processor processor time from
// "proc/stat" and available memory from "proc/meminfo". A query is opened for one
// (object, instance, counter) path; a counter-name table stands in for the system's list of
// localized counter names.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qmon::platform {

// The counter-name table: one entry per language subkey ("009" is English), each a list
// alternating index and name, as the system publishes them. Indices: "238" the processor
// object, "6" its processor-time counter, "4" the memory object, "1382" available megabytes.
using CounterNameTable = std::map<std::string, std::vector<std::string>>;
const CounterNameTable& SystemCounterNames();

class PerfQuery {
public:
    // Opens a query for (object, instance, counter) and collects a first sample. Known paths:
    // ("Processor", "<n>", "% Processor Time") for each processor n in proc/stat, and
    // ("Memory", "", "Available MBytes"). Absent when the path does not exist.
    // `root` prefixes "/proc/..." so tests can bring their own files ("" is the real system).
    static std::unique_ptr<PerfQuery> Open(const std::string& object, const std::string& instance,
                                           const std::string& counter,
                                           const std::string& root = "");

    // Collects a new sample and returns the counter's value as a whole number: percent of
    // busy time since the previous sample, or available megabytes. Absent when the sample
    // cannot be read.
    std::optional<std::int64_t> Read();

private:
    struct CpuTimes {
        std::uint64_t busy = 0;
        std::uint64_t total = 0;
    };
    enum class Kind { ProcessorTime, AvailableMemory };
    PerfQuery(Kind kind, int cpu, std::string root)
        : kind_(kind), cpu_(cpu), root_(std::move(root)) {}
    std::optional<CpuTimes> SampleCpu() const;

    Kind kind_;
    int cpu_;
    std::string root_;
    CpuTimes last_{};
};

// Parses the "cpuN" line of a proc/stat text: busy and total jiffies. Absent when there is
// no such processor line or it is malformed.
std::optional<std::pair<std::uint64_t, std::uint64_t>> ParseCpuTimes(const std::string& stat,
                                                                     int cpu);
// The system's memory as one proc/meminfo text gives it, in megabytes (kB / 1024, rounded
// down).
struct MemoryMegabytes {
    std::int64_t total = 0;
    std::int64_t available = 0;
};
// MemTotal and MemAvailable of the same text. Absent when either line is missing or
// malformed, the total is 0, or more is available than there is.
std::optional<MemoryMegabytes> ParseMemoryMegabytes(const std::string& meminfo);

} // namespace qmon::platform
