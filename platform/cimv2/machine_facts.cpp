/*
 * Collects hardware and system facts from files below a sysroot and shapes them for lookup. Files
 * are fetched with ReadSysrootFile and handed to the SMBIOS or text parsers; a source that cannot
 * be read becomes an empty result, not an error. SmbiosFacts then resolves references between
 * structures by handle, and ProcessorPackage groups the logical processors that share a physical
 * id.
 */
#include "platform/cimv2/machine_facts.h"

#include "platform/cimv2/sysroot.h"

#include <algorithm>
#include <sstream>

namespace qmon::cimv2 {
namespace {

// Takes the first line of at most 4096 bytes, trimmed; a line of blanks alone counts as missing.
// The view points into text, so the result is copied out before text goes away.
std::optional<std::string> ReadLine(const std::string& root, const std::string& relative) {
    const auto text = ReadSysrootFile(root, relative, 4096);
    if (!text) {
        return std::nullopt;
    }
    std::string_view line = *text;
    line = line.substr(0, line.find('\n'));
    line = TrimBlanks(line);
    if (line.empty()) {
        return std::nullopt;
    }
    return std::string(line);
}

} // namespace

std::optional<std::string> ReadDmiId(const std::string& root, const std::string& name) {
    return ReadLine(root, "sys/class/dmi/id/" + name);
}

// The pointers refer to elements of structures, so they hold only while this object lives and that
// vector is unchanged.
std::vector<const SmbiosStructure*> SmbiosFacts::OfType(std::uint8_t type) const {
    std::vector<const SmbiosStructure*> out;
    for (const auto& s : structures) {
        if (s.Type() == type) {
            out.push_back(&s);
        }
    }
    return out;
}

// When a handle occurs twice, the first structure in table order wins.
const SmbiosStructure* SmbiosFacts::ByHandle(std::uint16_t handle) const {
    for (const auto& s : structures) {
        if (s.Handle() == handle) {
            return &s;
        }
    }
    return nullptr;
}

std::optional<std::uint32_t> SmbiosFacts::ProcessorCacheKiB(const SmbiosStructure& processor,
                                                            std::size_t offset) const {
    constexpr std::uint8_t kCacheType = 7;
    const auto handle = processor.Word(offset);
    // 0xFFFF is the SMBIOS mark for a cache level that the processor does not have.
    if (!handle || *handle == 0xFFFF) {
        return std::nullopt;
    }
    const SmbiosStructure* cache = ByHandle(*handle);
    if (cache == nullptr || cache->Type() != kCacheType) {
        return std::nullopt;
    }
    const auto size = cache->Word(0x09);
    if (!size) {
        return std::nullopt;
    }
    // Bit 15 selects the unit: 0x1800 is 6144 KiB, while 0x8200 is 0x200 = 512 units of 64 KiB, so
    // 32768 KiB.
    const std::uint32_t units = *size & 0x7FFFu;
    return (*size & 0x8000u) ? units * 64 : units;
}

SmbiosFacts ReadSmbios(const std::string& root) {
    SmbiosFacts facts;
    if (const auto entry =
            ReadSysrootFile(root, "sys/firmware/dmi/tables/smbios_entry_point", 64)) {
        facts.version = ParseSmbiosEntryPoint(*entry);
    }
    if (auto table = ReadSysrootFile(root, "sys/firmware/dmi/tables/DMI", kMaxSmbiosTableBytes)) {
        // The structures hold views into the text, so it goes to a shared heap object before
        // parsing. Copying or moving SmbiosFacts then leaves the views valid; parsing the local
        // text first would leave them dangling.
        facts.table = std::make_shared<const std::string>(std::move(*table));
        facts.structures = ParseSmbiosTable(*facts.table);
    }
    facts.present = facts.version.has_value() || !facts.structures.empty();
    return facts;
}

std::string ProcessorPackage::Value(const std::string& key) const {
    if (logical.empty()) {
        return {};
    }
    const auto it = logical.front().find(key);
    return it == logical.front().end() ? std::string() : it->second;
}

// Compares whole words, so "sse" is not found in a list that holds only "sse2".
bool ProcessorPackage::HasFlag(const std::string& flag) const {
    std::istringstream flags(Value("flags"));
    std::string f;
    while (flags >> f) {
        if (f == flag) {
            return true;
        }
    }
    return false;
}

// Packages are created when their physical id first appears, and each block is moved into its
// package in file order.
std::vector<ProcessorPackage> ReadProcessorPackages(const std::string& root) {
    std::vector<ProcessorPackage> packages;
    const auto text = ReadSysrootFile(root, "proc/cpuinfo");
    if (!text) {
        return packages;
    }
    for (auto& block : ParseCpuInfo(*text)) {
        if (block.count("processor") == 0) {
            continue; // trailing machine-wide blocks on some architectures
        }
        const auto id = block.find("physical id");
        // Blocks without a physical id fall together into package "0", so such a machine counts as
        // one package.
        const std::string physical = id == block.end() ? "0" : id->second;
        auto it = std::find_if(packages.begin(), packages.end(),
                               [&](const ProcessorPackage& p) { return p.physicalId == physical; });
        if (it == packages.end()) {
            packages.push_back(ProcessorPackage{physical, {}});
            // push_back may reallocate the vector and invalidate the iterator, so it is taken
            // anew.
            it = packages.end() - 1;
        }
        it->logical.push_back(std::move(block));
    }
    // Orders ids by number, so 2 comes before 10, which a text comparison would reverse. Ids that
    // are not numbers go last and keep the order in which they were found.
    std::stable_sort(packages.begin(), packages.end(), [](const auto& a, const auto& b) {
        const auto x = ParseUnsigned(a.physicalId);
        const auto y = ParseUnsigned(b.physicalId);
        if (x && y) {
            return *x < *y;
        }
        return x.has_value() && !y.has_value();
    });
    return packages;
}

std::map<std::string, std::uint64_t> ReadMemInfo(const std::string& root) {
    const auto text = ReadSysrootFile(root, "proc/meminfo");
    return text ? ParseMemInfo(*text) : std::map<std::string, std::uint64_t>{};
}

std::map<std::string, std::string> ReadOsRelease(const std::string& root) {
    auto text = ReadSysrootFile(root, "etc/os-release", 64 * 1024);
    // The second path is tried only when the first cannot be read; an empty first file is still
    // used.
    if (!text) {
        text = ReadSysrootFile(root, "usr/lib/os-release", 64 * 1024);
    }
    return text ? ParseOsRelease(*text) : std::map<std::string, std::string>{};
}

std::optional<std::string> ReadKernelValue(const std::string& root, const std::string& name) {
    return ReadLine(root, "proc/sys/kernel/" + name);
}

} // namespace qmon::cimv2
