/*
 * Turns /proc text into counter values: the share of time one processor was busy, or available
 * memory in whole megabytes. Open matches the object and counter names exactly and takes a sample
 * at once, so a path that cannot be read gives null instead of a query that fails later. For
 * processor time that sample becomes the baseline in last_. A successful Read measures against the
 * baseline and then replaces it, so its result covers the span between two samples. Memory queries
 * use no baseline.
 */
#include "platform/perf_counters.h"

#include "platform/small_file.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace qmon::platform {
namespace {

// Accepts decimal digits only, with no sign or blank. The limit of six digits keeps v at 999999 or
// less, so the int cannot overflow.
bool ParseWholeNumber(const std::string& s, int* out) {
    if (s.empty() || s.size() > 6) {
        return false;
    }
    int v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

} // namespace

const CounterNameTable& SystemCounterNames() {
    static const CounterNameTable table = {
        {"009",
         {"4", "Memory", "6", "% Processor Time", "238", "Processor", "1382", "Available MBytes"}},
    };
    return table;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> ParseCpuTimes(const std::string& stat,
                                                                     int cpu) {
    const std::string label = "cpu" + std::to_string(cpu);
    std::istringstream lines(stat);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        // The whole first word must match, so processor 1 picks neither the summary line "cpu" nor
        // "cpu10".
        if (name != label) {
            continue;
        }
        // user nice system idle iowait irq softirq steal: idle and iowait are not busy.
        std::uint64_t value = 0;
        std::uint64_t total = 0;
        std::uint64_t idle = 0;
        int column = 0;
        // Stops after eight columns because the guest times that may follow are already counted in
        // user and nice. For 10 0 20 60 10 0 0 0 the total is 100 and idle 70, so busy is 30.
        while (column < 8 && fields >> value) {
            if (column == 3 || column == 4) {
                idle += value;
            }
            total += value;
            ++column;
        }
        if (column < 4) {
            return std::nullopt;
        }
        return std::make_pair(total - idle, total);
    }
    return std::nullopt;
}

std::optional<MemoryMegabytes> ParseMemoryMegabytes(const std::string& meminfo) {
    std::optional<std::int64_t> totalKb;
    std::optional<std::int64_t> availableKb;
    std::istringstream lines(meminfo);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string key;
        std::int64_t kb = 0;
        std::string unit;
        if (!(fields >> key) || (key != "MemTotal:" && key != "MemAvailable:")) {
            continue;
        }
        std::string rest;
        if (!(fields >> kb >> unit) || unit != "kB" || kb < 0 || (fields >> rest)) {
            return std::nullopt;
        }
        (key == "MemTotal:" ? totalKb : availableKb) = kb;
    }
    if (!totalKb || !availableKb || *totalKb == 0 || *availableKb > *totalKb) {
        return std::nullopt;
    }
    return MemoryMegabytes{*totalKb / 1024, *availableKb / 1024};
}

std::unique_ptr<PerfQuery> PerfQuery::Open(const std::string& object, const std::string& instance,
                                           const std::string& counter, const std::string& root) {
    std::unique_ptr<PerfQuery> query;
    if (object == "Processor" && counter == "% Processor Time") {
        int cpu = 0;
        if (!ParseWholeNumber(instance, &cpu)) {
            return nullptr;
        }
        query.reset(new PerfQuery(Kind::ProcessorTime, cpu, root));
        const auto first = query->SampleCpu();
        if (!first) {
            return nullptr;
        }
        query->last_ = *first;
    } else if (object == "Memory" && counter == "Available MBytes") {
        query.reset(new PerfQuery(Kind::AvailableMemory, 0, root));
        if (!query->Read()) {
            return nullptr;
        }
    }
    return query;
}

std::optional<PerfQuery::CpuTimes> PerfQuery::SampleCpu() const {
    const auto stat = ReadSmallFile(root_ + "/proc/stat");
    if (!stat) {
        return std::nullopt;
    }
    const auto times = ParseCpuTimes(*stat, cpu_);
    if (!times) {
        return std::nullopt;
    }
    return CpuTimes{times->first, times->second};
}

std::optional<std::int64_t> PerfQuery::Read() {
    if (kind_ == Kind::AvailableMemory) {
        const auto meminfo = ReadSmallFile(root_ + "/proc/meminfo");
        const auto memory = meminfo ? ParseMemoryMegabytes(*meminfo) : std::nullopt;
        return memory ? std::optional<std::int64_t>(memory->available) : std::nullopt;
    }
    const auto now = SampleCpu();
    if (!now) {
        return std::nullopt;
    }
    const std::uint64_t total = now->total - last_.total;
    const std::uint64_t busy = now->busy - last_.busy;
    // The unsigned differences above wrap when a counter has gone back, so this compares the raw
    // samples.
    const bool went_back = now->total < last_.total || now->busy < last_.busy;
    // Stored before the early return, so after a step back the next read measures from the new
    // sample.
    last_ = *now;
    if (went_back || total == 0) {
        return 0;
    }
    const double percent = 100.0 * static_cast<double>(busy) / static_cast<double>(total);
    // Going from busy 30 of 100 to 80 of 200 gives 50. Busy can grow by more than the total when
    // idle falls, hence the cap.
    return static_cast<std::int64_t>(std::lround(std::min(percent, 100.0)));
}

} // namespace qmon::platform
