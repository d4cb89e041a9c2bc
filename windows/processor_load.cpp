/*
 * Keeps up to four per-processor load queries and turns them into a count code, a list of loads
 * and memory figures. DetectTF opens the queries and picks the code; ProcUtilization then reads
 * the same slots and reopens empty ones. Instance 0 has to be opened first, because that fills in
 * the object and counter names the other instances are opened with.
 */
#include "windows/processor_load.h"

#include "platform/error.h"
#include "platform/small_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace qmon::windows {

namespace {
constexpr const char* kProcessorObjectIndex = "238";
constexpr const char* kProcessorTimeIndex = "6";
} // namespace

int ProcessorsOfCode(int code) {
    return code == 0 ? 1 : code == 1 ? 2 : 4;
}

std::int64_t MemoryInUse(std::int64_t rangeMB, std::int64_t availableMB) {
    // std::clamp needs a lower bound no greater than the upper one, so a range of zero or less
    // leaves before it.
    if (rangeMB <= 0) {
        return 0;
    }
    return std::clamp<std::int64_t>(rangeMB - availableMB, 0, rangeMB);
}

std::string ProcessorLoad::RootFor(const char* file) const {
    if (root_.empty() || std::filesystem::exists(root_ + file)) {
        return root_;
    }
    return "";
}

std::unique_ptr<platform::PerfQuery> ProcessorLoad::Open(const std::string& instance) const {
    return platform::PerfQuery::Open(object_, instance, counter_, RootFor("/proc/stat"));
}

std::optional<std::pair<std::string, std::string>> ProcessorLoad::GetPerfMonStrings() {
    for (const auto& [subkey, strings] : platform::SystemCounterNames()) {
        std::map<std::string, std::string> names;
        // The list holds an index and its name in turn; the i + 1 test drops an unpaired last
        // string.
        for (std::size_t i = 0; i + 1 < strings.size(); i += 2) {
            names[strings[i]] = strings[i + 1];
        }
        const auto object = names.find(kProcessorObjectIndex);
        const auto counter = names.find(kProcessorTimeIndex);
        if (object == names.end() || counter == names.end()) {
            continue;
        }
        // Names count only if they open instance 0. This query is dropped at once; OpenInstance
        // makes its own.
        if (platform::PerfQuery::Open(object->second, "0", counter->second,
                                      RootFor("/proc/stat")) != nullptr) {
            return std::make_pair(object->second, counter->second);
        }
    }
    return std::nullopt;
}

std::optional<int> ProcessorLoad::RootProcessors() const {
    if (root_.empty() || std::filesystem::exists(root_ + "/proc/stat")) {
        return std::nullopt;
    }
    std::ifstream cpuinfo(root_ + "/proc/cpuinfo");
    if (!cpuinfo) {
        return std::nullopt;
    }
    int count = 0;
    for (std::string line; std::getline(cpuinfo, line);) {
        // Searching from position 0 can match only at the line's start, so this is a prefix test.
        if (line.rfind("processor", 0) == 0) {
            ++count;
        }
    }
    return count > 0 ? std::optional<int>(count) : std::nullopt;
}

bool ProcessorLoad::OpenInstance(int instance) {
    auto& slot = queries_[static_cast<std::size_t>(instance)];
    // Emptied first, so that a failed open leaves a null slot which ProcUtilization tries again
    // later.
    slot.reset();
    // The system's times stand in for a root without its own, for as many processors as the
    // root's machine has.
    if (const std::optional<int> processors = RootProcessors();
        processors && instance >= *processors) {
        // With two processors listed, instances 0 and 1 pass and instance 2 is refused.
        return false;
    }
    if (instance == 0) {
        const auto names = GetPerfMonStrings();
        if (!names) {
            return false;
        }
        object_ = names->first;
        counter_ = names->second;
    }
    slot = Open(std::to_string(instance));
    return slot != nullptr;
}

int ProcessorLoad::DetectTF() {
    if (queries_[0] != nullptr) {
        if (!queries_[0]->Read()) {
            queries_[0].reset();
        }
    } else if (!OpenInstance(0)) {
        throw Error("The processor performance counters cannot be found");
    }
    if (!OpenInstance(1)) {
        return 0;
    }
    // Three processors also give code 1: instance 2 opens, instance 3 does not, and only the first
    // two slots are then read.
    if (!OpenInstance(2) || !OpenInstance(3)) {
        return 1;
    }
    return 3;
}

std::vector<int> ProcessorLoad::ProcUtilization(int code) {
    const int count = ProcessorsOfCode(code);
    std::vector<int> loads;
    for (int i = 0; i < count; ++i) {
        auto& slot = queries_[static_cast<std::size_t>(i)];
        // Stays 0 when the slot is opened in this call or its read fails; a reopened slot is first
        // read on the next call.
        int load = 0;
        if (slot != nullptr) {
            const auto value = slot->Read();
            if (value) {
                load = static_cast<int>(*value);
            } else {
                slot.reset();
            }
        } else if (!OpenInstance(i) && i == 0) {
            throw Error("The processor performance counter cannot be opened");
        }
        loads.push_back(load);
    }
    if (code != 0) {
        // After sorting, a position no longer tells the processor: loads of 70 and 5 come back as
        // 5 and 70.
        std::sort(loads.begin(), loads.end());
    }
    return loads;
}

std::int64_t ProcessorLoad::AvailableMegabytes() const {
    auto query =
        platform::PerfQuery::Open("Memory", "", "Available MBytes", RootFor("/proc/meminfo"));
    if (query == nullptr) {
        throw Error("The memory performance counter cannot be opened");
    }
    const auto value = query->Read();
    if (!value) {
        throw Error("The memory performance counter cannot be read");
    }
    return *value;
}

platform::MemoryMegabytes ProcessorLoad::SystemMemory() const {
    // RootFor gives the root or an empty string, so this is the root's own file or the system's.
    const std::string path = RootFor("/proc/meminfo") + "/proc/meminfo";
    const std::optional<std::string> text = platform::ReadSmallFile(path);
    if (!text) {
        throw Error("The system's memory cannot be read from " + path);
    }
    const std::optional<platform::MemoryMegabytes> memory = platform::ParseMemoryMegabytes(*text);
    if (!memory) {
        throw Error(path + " gives no usable MemTotal and MemAvailable");
    }
    return *memory;
}

} // namespace qmon::windows
