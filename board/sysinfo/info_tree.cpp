/*
 * Builds a tree of system facts from sources below a sysroot: SMBIOS structures, DMI identifiers
 * and text files. BuildInfoTree reads the shared sources once, appends the plain values, then the
 * categories, and that order is the order of the tree's children. Each category function turns its
 * source into instances, lists of named properties. A missing fact shows in one of two ways: some
 * properties carry the text Unknown, others are left out, so a reader of the tree must look
 * properties up by name.
 */
#include "board/sysinfo/info_tree.h"

#include "platform/cimv2/machine_facts.h"
#include "platform/cimv2/sysroot.h"

#include <charconv>
#include <set>
#include <sys/statvfs.h>

namespace qmon::board::sysinfo {
namespace {

using cimv2::ProcessorPackage;
using cimv2::SmbiosFacts;
using cimv2::SmbiosStructure;

constexpr const char* kUnknown = "Unknown";
constexpr std::uint8_t kSmbiosBios = 0;
constexpr std::uint8_t kSmbiosProcessor = 4;
constexpr std::uint8_t kSmbiosOnboardDevices = 10;
constexpr std::uint8_t kSmbiosMemoryDevice = 17;

std::string Kib(std::uint64_t kib) {
    return std::to_string(kib) + " KB";
}
std::string Mib(std::uint64_t mib) {
    return std::to_string(mib) + " MB";
}

// SMBIOS memory type codes. WriteBoardSysroot uses 0x12, 0x13 and 0x18 of them; a code not listed
// gives Unknown.
std::string MemoryTypeName(std::uint8_t type) {
    switch (type) {
    case 0x0F:
        return "SDRAM";
    case 0x12:
        return "DDR";
    case 0x13:
        return "DDR2";
    case 0x14:
        return "DDR2 FB-DIMM";
    case 0x18:
        return "DDR3";
    case 0x1A:
        return "DDR4";
    default:
        return kUnknown;
    }
}

std::string DeviceTypeName(std::uint8_t type) {
    // The top bit tells whether the device is enabled and is tested apart in
    // OnboardDevicesCategory, so it is masked off here: 0x85 is an enabled Ethernet device.
    switch (type & 0x7F) {
    case 3:
        return "Video";
    case 4:
        return "SCSI Controller";
    case 5:
        return "Ethernet";
    case 6:
        return "Token Ring";
    case 7:
        return "Sound";
    case 8:
        return "PATA Controller";
    case 9:
        return "SATA Controller";
    case 10:
        return "SAS Controller";
    default:
        return "Other";
    }
}

struct Disk {
    std::string mountPoint;
    std::string device;
    std::string fsType;
    std::uint64_t sizeMiB = 0;
    std::uint64_t freeMiB = 0;
    // Tells a failed size query from a disk that really has 0 MiB free.
    bool measured = false;
};

std::vector<Disk> ReadDisks(const std::string& root) {
    std::vector<Disk> disks;
    const auto text = cimv2::ReadSysrootFile(root, "proc/mounts");
    if (!text) {
        return disks;
    }
    std::set<std::string> seen;
    for (const auto& m : cimv2::ParseMounts(*text)) {
        // Keeps mounts backed by a device node and one entry per mount point, the first listed.
        // The set is touched only for such devices, so a pseudo file system does not claim a mount
        // point.
        if (m.device.rfind("/dev/", 0) != 0 || !seen.insert(m.mountPoint).second) {
            continue;
        }
        Disk d{m.mountPoint, m.device, m.fsType};
        struct statvfs st {};
        if (::statvfs(cimv2::JoinSysroot(root, m.mountPoint).c_str(), &st) == 0) {
            // The cast widens before the multiplication, and the shift applies to the product in
            // bytes: 262144 blocks of 4096 bytes give 1024 MiB.
            d.sizeMiB = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize >> 20;
            // f_bavail leaves out the blocks reserved for privileged users.
            d.freeMiB = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize >> 20;
            d.measured = true;
        }
        disks.push_back(std::move(d));
    }
    return disks;
}

std::string OrUnknown(const std::optional<std::string>& s) {
    return s.value_or(kUnknown);
}

// Makes one instance per logical processor, so the facts of a package repeat in each of its
// instances.
std::unique_ptr<Category> ProcessorCategory(const std::vector<ProcessorPackage>& packages,
                                            const SmbiosFacts& smbios) {
    auto cat = std::make_unique<Category>();
    const auto sockets = smbios.OfType(kSmbiosProcessor);
    for (std::size_t p = 0; p < packages.size(); ++p) {
        // Packages and SMBIOS processor structures are paired by position. A package without a
        // structure keeps bus speed 0 and an unknown form factor.
        const SmbiosStructure* socket = p < sockets.size() ? sockets[p] : nullptr;
        std::int64_t busMHz = 0;
        std::string formFactor = kUnknown;
        std::optional<std::uint32_t> l1;
        std::optional<std::uint32_t> l2;
        std::optional<std::uint32_t> l3;
        if (socket != nullptr) {
            busMHz = socket->Word(0x12).value_or(0);
            formFactor = socket->String(0x04).value_or(kUnknown);
            // The three offsets hold the handles of the L1, L2 and L3 cache structures.
            l1 = smbios.ProcessorCacheKiB(*socket, 0x1A);
            l2 = smbios.ProcessorCacheKiB(*socket, 0x1C);
            l3 = smbios.ProcessorCacheKiB(*socket, 0x1E);
        }
        for (const auto& logical : packages[p].logical) {
            const auto value = [&](const char* key) {
                const auto it = logical.find(key);
                return it == logical.end() ? std::string() : it->second;
            };
            Instance in;
            const std::string family = value("model name");
            in.emplace_back("Processor Family", family.empty() ? std::string(kUnknown) : family);
            in.emplace_back("Bus Speed", busMHz);
            in.emplace_back("Processor Form Factor", formFactor);
            if (const auto stepping = cimv2::ParseUnsigned(value("stepping"))) {
                in.emplace_back("Stepping", static_cast<double>(*stepping));
            }
            if (l1) {
                in.emplace_back("Processor L1 Cache", Kib(*l1));
            }
            std::string cache = value("cache size");
            // Cuts the unit off: "4096 KB" becomes "4096". Text without a space stays whole, since
            // find then returns npos.
            cache = cache.substr(0, cache.find(' '));
            if (const auto kib = cimv2::ParseUnsigned(cache)) {
                in.emplace_back("Processor L2 Cache Size", Kib(*kib));
            } else if (l2) {
                // SMBIOS fills in when the processor's own cache size text gave no number.
                in.emplace_back("Processor L2 Cache Size", Kib(*l2));
            }
            if (l3) {
                in.emplace_back("Processor L3 Cache", Kib(*l3));
            }
            cat->instances.push_back(std::move(in));
        }
    }
    return cat;
}

// Installed size in MiB of a memory device; nullopt for an empty slot or an unknown size.
std::optional<std::uint64_t> ModuleMiB(const SmbiosStructure& dev) {
    const auto size = dev.Word(0x0C);
    // Both markers must go before the decoding below, where 0xFFFF would pass for a size in KB.
    if (!size || *size == 0 || *size == 0xFFFF) {
        return std::nullopt;
    }
    // 0x7FFF says the size did not fit and stands, in MiB, in the dword at 0x1C, whose top bit is
    // not part of it.
    if (*size == 0x7FFF) {
        const auto extended = dev.Dword(0x1C);
        return extended ? std::optional<std::uint64_t>(*extended & 0x7FFFFFFFu) : std::nullopt;
    }
    const std::uint64_t units = *size & 0x7FFFu;
    // The top bit selects KB instead of MB: 0x0800 is 2048 MiB, while 0x8800 is 2048 KB and gives
    // 2.
    return (*size & 0x8000u) ? units / 1024 : units;
}

std::unique_ptr<Category> MemoryCategory(const SmbiosFacts& smbios) {
    auto cat = std::make_unique<Category>();
    for (const SmbiosStructure* dev : smbios.OfType(kSmbiosMemoryDevice)) {
        const auto mib = ModuleMiB(*dev);
        if (!mib) {
            continue;
        }
        Instance in;
        in.emplace_back("Device Location", OrUnknown(dev->String(0x10)));
        in.emplace_back("Bank Location", OrUnknown(dev->String(0x11)));
        // A bare number in MiB, where the disk sizes are text with a unit.
        in.emplace_back("Size", static_cast<std::int64_t>(*mib));
        const auto speed = dev->Word(0x15).value_or(0);
        // SMBIOS uses 0 for an unknown speed, so a missing word is treated alike.
        in.emplace_back("Current Speed",
                        speed == 0 ? std::string(kUnknown) : std::to_string(speed) + " MHz");
        in.emplace_back("Type", MemoryTypeName(dev->Byte(0x12).value_or(0)));
        cat->instances.push_back(std::move(in));
    }
    return cat;
}

// Gives exactly one instance even when no DMI value can be read; its values are then Unknown.
std::unique_ptr<Category> BaseboardCategory(const std::string& root) {
    auto cat = std::make_unique<Category>();
    Instance in;
    in.emplace_back("Manufacturer", OrUnknown(cimv2::ReadDmiId(root, "board_vendor")));
    in.emplace_back("Product", OrUnknown(cimv2::ReadDmiId(root, "board_name")));
    in.emplace_back("Version", OrUnknown(cimv2::ReadDmiId(root, "board_version")));
    in.emplace_back("Serial Number", OrUnknown(cimv2::ReadDmiId(root, "board_serial")));
    cat->instances.push_back(std::move(in));
    return cat;
}

std::unique_ptr<Category> BiosCategory(const std::string& root, const SmbiosFacts& smbios) {
    auto cat = std::make_unique<Category>();
    Instance in;
    in.emplace_back("Vendor", OrUnknown(cimv2::ReadDmiId(root, "bios_vendor")));
    in.emplace_back("Version", OrUnknown(cimv2::ReadDmiId(root, "bios_version")));
    const auto bios = smbios.OfType(kSmbiosBios);
    if (!bios.empty()) {
        if (const auto rom = bios.front()->Byte(0x09)) {
            // The byte counts 64 KB blocks less one, so 0x0F means 16 blocks, 1024 KB. Without it
            // the property is left out.
            in.emplace_back("ROM Size", Kib(64u * (*rom + 1u)));
        }
    }
    in.emplace_back("Release Date", OrUnknown(cimv2::ReadDmiId(root, "bios_date")));
    cat->instances.push_back(std::move(in));
    return cat;
}

std::unique_ptr<Category> HardDriveCategory(const std::vector<Disk>& disks) {
    auto cat = std::make_unique<Category>();
    for (const Disk& d : disks) {
        Instance in;
        in.emplace_back("Drive", d.mountPoint);
        in.emplace_back("Device", d.device);
        in.emplace_back("File System", d.fsType);
        in.emplace_back("Capacity", d.measured ? Mib(d.sizeMiB) : std::string(kUnknown));
        in.emplace_back("Free Space", d.measured ? Mib(d.freeMiB) : std::string(kUnknown));
        cat->instances.push_back(std::move(in));
    }
    return cat;
}

std::unique_ptr<Category> OnboardDevicesCategory(const SmbiosFacts& smbios) {
    auto cat = std::make_unique<Category>();
    for (const SmbiosStructure* s : smbios.OfType(kSmbiosOnboardDevices)) {
        // After the 4-byte header each device takes two bytes, its type and a string number: a
        // length of 10 holds 3 devices. The subtraction relies on the length including that
        // header.
        const std::size_t count = (s->Length() - 4) / 2;
        for (std::size_t i = 0; i < count; ++i) {
            const auto type = s->Byte(4 + 2 * i);
            if (!type) {
                break;
            }
            Instance in;
            in.emplace_back("Device", OrUnknown(s->String(5 + 2 * i)));
            in.emplace_back("Device Type", DeviceTypeName(*type));
            in.emplace_back("Status", std::string((*type & 0x80) ? "Enabled" : "Disabled"));
            cat->instances.push_back(std::move(in));
        }
    }
    return cat;
}

} // namespace

// Tries the exact name, then the language alone, then falls back to 1033, US English.
std::int64_t LanguageIdForLocale(const std::string& localeName) {
    struct Entry {
        const char* name;
        std::int64_t id;
    };
    // Order matters: the first row of a language serves its unlisted territories, so fr_BE gets
    // 1036 and es_AR 3082.
    static const Entry kFull[] = {
        {"en_US", 1033}, {"en_GB", 2057}, {"de_DE", 1031}, {"de_AT", 3079}, {"de_CH", 2055},
        {"fr_FR", 1036}, {"fr_CA", 3084}, {"es_ES", 3082}, {"es_MX", 2058}, {"it_IT", 1040},
        {"nl_NL", 1043}, {"pt_BR", 1046}, {"pt_PT", 2070}, {"sv_SE", 1053}, {"pl_PL", 1045},
        {"ru_RU", 1049}, {"ja_JP", 1041}, {"ko_KR", 1042}, {"zh_CN", 2052}, {"zh_TW", 1028},
    };
    for (const auto& e : kFull) {
        if (localeName == e.name) {
            return e.id;
        }
    }
    // A language alone, or a territory not listed: the language's main entry.
    const std::string language = localeName.substr(0, localeName.find('_'));
    for (const auto& e : kFull) {
        // The underscore makes the whole language code match; without it a name of "e" would take
        // en_US. With it an empty name matches no row.
        if (std::string(e.name).rfind(language + "_", 0) == 0) {
            return e.id;
        }
    }
    return 1033;
}

InfoTree BuildInfoTree(const std::string& sysroot, const std::string& localeName) {
    const SmbiosFacts smbios = cimv2::ReadSmbios(sysroot);
    const auto packages = cimv2::ReadProcessorPackages(sysroot);
    const auto disks = ReadDisks(sysroot);
    const auto release = cimv2::ReadOsRelease(sysroot);
    const auto mem = cimv2::ReadMemInfo(sysroot);

    InfoTree tree;
    const auto plain = [&](const char* name, PlainValue v) {
        tree.children.push_back(RootChild{name, std::move(v)});
    };
    const auto category = [&](const char* name, std::unique_ptr<Category> c) {
        tree.children.push_back(RootChild{name, std::move(c)});
    };

    // Disks that could not be measured add 0.
    std::uint64_t freeMiB = 0;
    for (const Disk& d : disks) {
        freeMiB += d.freeMiB;
    }
    plain("Available Hard Drive Space", Mib(freeMiB));
    plain("Language ID", LanguageIdForLocale(localeName));
    std::string os = kUnknown;
    // An empty PRETTY_NAME counts as missing, and NAME is tried next.
    if (const auto it = release.find("PRETTY_NAME"); it != release.end() && !it->second.empty()) {
        os = it->second;
    } else if (const auto name = release.find("NAME"); name != release.end()) {
        os = name->second;
    }
    plain("Operating System", os);
    plain("Build Number", OrUnknown(cimv2::ReadKernelValue(sysroot, "osrelease")));
    const auto total = mem.find("MemTotal");
    // MemTotal is in KB: 2097152 gives 2048 MB.
    plain("System Memory", total == mem.end() ? std::string(kUnknown) : Mib(total->second / 1024));

    category("Processor", ProcessorCategory(packages, smbios));
    category("Memory", MemoryCategory(smbios));
    category("Baseboard", BaseboardCategory(sysroot));
    category("BIOS", BiosCategory(sysroot, smbios));
    category("Hard Drive", HardDriveCategory(disks));
    category("On Board Devices", OnboardDevicesCategory(smbios));
    return tree;
}

} // namespace qmon::board::sysinfo
