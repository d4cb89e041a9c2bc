#pragma once
// The main window's processor and memory readings through the performance counters: the
// processor count code (0 one processor, 1 two, 3 four or more), per-processor load and the
// memory in use. Used from the update ticks only once the window is built.

#include "platform/perf_counters.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qmon::windows {

class ProcessorLoad {
public:
    // `root` prefixes "/proc/..." (a board's sysroot, or tests' own files; "" is the
    // system). A counter whose file the root lacks reads the system's; processor times read
    // so cover only the processors of the root's "/proc/cpuinfo".
    explicit ProcessorLoad(std::string root = "") : root_(std::move(root)) {}

    // The names of the processor object and its processor-time counter, found through the
    // counter-name table by their index numbers "238" and "6"; absent when no language
    // entry gives names that open a counter.
    std::optional<std::pair<std::string, std::string>> GetPerfMonStrings();
    // The processor count code. Throws qmon::Error when the counter names cannot be found.
    int DetectTF();
    // Per-processor load in whole percent for the count code: one number for code 0,
    // otherwise the values sorted ascending. Throws when processor 0 cannot be opened.
    std::vector<int> ProcUtilization(int code);
    // Available memory in MB. Throws when it cannot be read.
    std::int64_t AvailableMegabytes() const;
    // The system's total and available memory, both from one read of "/proc/meminfo".
    // Throws when it cannot be read or does not make sense.
    platform::MemoryMegabytes SystemMemory() const;

    bool IsOpen(int instance) const {
        return queries_.at(static_cast<std::size_t>(instance)) != nullptr;
    }

private:
    std::unique_ptr<platform::PerfQuery> Open(const std::string& instance) const;
    std::string RootFor(const char* file) const;
    bool OpenInstance(int instance);
    // How many processors the root's "/proc/cpuinfo" lists when the root has no
    // "/proc/stat" of its own; absent otherwise.
    std::optional<int> RootProcessors() const;

    std::string root_;
    std::string object_;
    std::string counter_;
    std::array<std::unique_ptr<platform::PerfQuery>, 4> queries_;
};

// Number of processor instances read for a count code.
int ProcessorsOfCode(int code);

// Memory in use in MB for a gauge whose range is [0, rangeMB]: the range less the available
// memory, never below 0 nor above the range (the range and the available memory may come
// from different places and disagree).
std::int64_t MemoryInUse(std::int64_t rangeMB, std::int64_t availableMB);

} // namespace qmon::windows
