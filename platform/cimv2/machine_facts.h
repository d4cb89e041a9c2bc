#pragma once
// The machine's facts as read from a sysroot (README.md lists the files). Every reader
// returns what it could read; a missing or malformed source leaves its facts empty.

#include "platform/cimv2/smbios.h"
#include "platform/cimv2/text_facts.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qmon::cimv2 {

// A DMI id attribute (sys/class/dmi/id/<name>) without its line end; nullopt when
// missing, unreadable or empty.
std::optional<std::string> ReadDmiId(const std::string& root, const std::string& name);

// The SMBIOS table and entry point, kept together with the structures that view them.
struct SmbiosFacts {
    std::shared_ptr<const std::string> table;
    std::vector<SmbiosStructure> structures;
    std::optional<SmbiosVersion> version;
    bool present = false; // a table or a valid entry point was found

    // Structures of one type, in table order.
    std::vector<const SmbiosStructure*> OfType(std::uint8_t type) const;
    // The structure with that handle; null when there is none.
    const SmbiosStructure* ByHandle(std::uint16_t handle) const;
    // The installed size in KiB of the cache (type 7) that a processor (type 4) names at
    // `offset` (0x1A L1, 0x1C L2, 0x1E L3); nullopt when it names none.
    std::optional<std::uint32_t> ProcessorCacheKiB(const SmbiosStructure& processor,
                                                   std::size_t offset) const;
};
SmbiosFacts ReadSmbios(const std::string& root);

// The logical processors of one physical package, in /proc/cpuinfo order.
struct ProcessorPackage {
    std::string physicalId;
    std::vector<CpuInfoBlock> logical;
    // A key of the package's first logical processor; empty when absent.
    std::string Value(const std::string& key) const;
    bool HasFlag(const std::string& flag) const;
};
std::vector<ProcessorPackage> ReadProcessorPackages(const std::string& root);

std::map<std::string, std::uint64_t> ReadMemInfo(const std::string& root);
std::map<std::string, std::string> ReadOsRelease(const std::string& root);

// One line of proc/sys/kernel/<name>; nullopt when missing or empty.
std::optional<std::string> ReadKernelValue(const std::string& root, const std::string& name);

} // namespace qmon::cimv2
