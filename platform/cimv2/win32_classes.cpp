/*
 * Builds the instances of each supported Win32 class from Linux sources: /proc, /sys, the DMI and
 * SMBIOS data, and statvfs. ExecQuery finds a class by name in the table at the end and calls its
 * collector with the sysroot, under which the files are looked up; the collector returns one
 * property list per instance. Collectors keep nothing between calls, so every query reads the
 * machine again. A fact that cannot be read mostly becomes a Null property, so that the name still
 * resolves, and 64-bit quantities are passed as decimal text.
 */
#include "platform/cimv2/win32_classes.h"

#include "platform/cimv2/machine_facts.h"
#include "platform/cimv2/never_destroyed.h"
#include "platform/cimv2/sysroot.h"
#include "platform/cimv2/utf.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <sys/statvfs.h>

namespace qmon::cimv2 {
namespace {

// SMBIOS structure types and field offsets used here.
constexpr std::uint8_t kSmbiosBios = 0;
constexpr std::uint8_t kSmbiosProcessor = 4;
constexpr std::uint8_t kSmbiosMemoryDevice = 17;

Variant Text(std::string_view s) {
    return Variant::String(Utf8ToUtf16(s));
}
// Null stands for a missing value alone; a string that is present but empty stays an empty string,
// unlike in TextOrNull.
Variant MaybeText(const std::optional<std::string>& s) {
    return s ? Text(*s) : Variant::Null();
}
// For sources that return a plain string, where empty is the only sign that the value is missing.
Variant TextOrNull(std::string_view s) {
    return s.empty() ? Variant::Null() : Text(s);
}
// WMI hands 64-bit integers to clients as decimal strings, and this keeps that form: 8589934592
// becomes "8589934592".
Variant Uint64Text(std::optional<std::uint64_t> v) {
    return v ? Variant::String(Utf8ToUtf16(std::to_string(*v))) : Variant::Null();
}
Variant Int32Or(std::optional<std::int64_t> v) {
    return v ? Variant::Integer(VarType::Int32, *v) : Variant::Null();
}

std::optional<std::int64_t> Number(std::string_view s) {
    if (const auto v = ParseUnsigned(s)) {
        return static_cast<std::int64_t>(*v);
    }
    return std::nullopt;
}

// "cpu MHz : 2660.000" -> 2660
std::optional<std::int64_t> RoundedMHz(std::string_view s) {
    s = TrimBlanks(s);
    double v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number. Writing the test as !(v >= 0) also refuses NaN, and the
    // upper bound refuses infinity and keeps the result well within the Int32 property it ends up
    // in.
    if (ec != std::errc() || ptr != s.data() + s.size() || !(v >= 0) || v > 1e7) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::llround(v));
}

// "MM/DD/YYYY" (or "MM/DD/YY") -> "YYYYMMDD000000.000000+000".
std::optional<std::string> WmiDateFromDmi(std::string_view d) {
    const auto first = d.find('/');
    const auto second = first == std::string_view::npos ? first : d.find('/', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto month = ParseUnsigned(d.substr(0, first));
    const auto day = ParseUnsigned(d.substr(first + 1, second - first - 1));
    const std::string_view yearText = TrimBlanks(d.substr(second + 1));
    auto year = ParseUnsigned(yearText);
    if (!month || !day || !year || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
        return std::nullopt;
    }
    // Two-digit years pivot at 80: "80" becomes 1980 and "79" becomes 2079. Any other length but
    // four is refused, which also keeps the year in the output at four digits.
    if (yearText.size() == 2) {
        *year += *year >= 80 ? 1900 : 2000;
    } else if (yearText.size() != 4) {
        return std::nullopt;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u%02u%02u000000.000000+000", static_cast<unsigned>(*year),
                  static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    return std::string(buf);
}

// The six-character OEM field of the BIOS "Version" property: the vendor's first word.
std::string OemField(const std::optional<std::string>& vendor) {
    std::string oem;
    if (vendor) {
        for (char c : *vendor) {
            if (c == ' ' || oem.size() == 6) {
                break;
            }
            // The cast matters: toupper is undefined for a negative char, which non-ASCII bytes
            // can be.
            oem.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    oem.resize(6, ' ');
    return oem;
}

// The kernel's release text decides before the processor does, so a 32-bit kernel ("5.10.0-8-686")
// on a 64-bit processor counts as 32-bit. A release that names no known architecture falls through
// to the "lm" (long mode) flag of the first package.
bool Is64Bit(const std::string& root, const std::vector<ProcessorPackage>& cpus) {
    if (const auto release = ReadKernelValue(root, "osrelease")) {
        for (const char* arch : {"amd64", "x86_64", "aarch64", "arm64"}) {
            if (release->find(arch) != std::string::npos) {
                return true;
            }
        }
        for (const char* arch : {"686", "i386", "armv7"}) {
            if (release->find(arch) != std::string::npos) {
                return false;
            }
        }
    }
    return !cpus.empty() && cpus.front().HasFlag("lm");
}

std::vector<PropertyList> CollectBios(const std::string& root) {
    const auto vendor = ReadDmiId(root, "bios_vendor");
    const auto version = ReadDmiId(root, "bios_version");
    const auto date = ReadDmiId(root, "bios_date");
    const SmbiosFacts smbios = ReadSmbios(root);

    // The date is converted once and used twice: whole for ReleaseDate, and its first eight
    // characters for the version text, as in "BIOS   - 20190315". An unreadable date puts "0"
    // there and leaves ReleaseDate Null.
    const std::optional<std::string> wmiDate = date ? WmiDateFromDmi(*date) : std::nullopt;
    const std::string oemVersion =
        OemField(vendor) + " - " + (wmiDate ? wmiDate->substr(0, 8) : std::string("0"));
    // The composed text comes first, so BIOSVersion has at least one element even when the
    // firmware gives no version.
    std::vector<std::u16string> biosVersion{Utf8ToUtf16(oemVersion)};
    if (version) {
        biosVersion.push_back(Utf8ToUtf16(*version));
    }

    // Stays Null without a BIOS structure; a structure with no bits set gives an empty array
    // instead, so the two cases can be told apart.
    Variant characteristics = Variant::Null();
    const auto bios = smbios.OfType(kSmbiosBios);
    if (!bios.empty()) {
        std::vector<std::int64_t> bits;
        if (const auto word = bios.front()->Qword(0x0A)) {
            // Each set bit is listed by its number. The loop stops at 32 because the numbers from
            // there on are given to the extension bytes below.
            for (int i = 0; i < 32; ++i) {
                if ((*word >> i) & 1u) {
                    bits.push_back(i);
                }
            }
        }
        for (int ext = 0; ext < 2; ++ext) {
            if (const auto byte = bios.front()->Byte(0x12 + ext)) {
                for (int i = 0; i < 8; ++i) {
                    if ((*byte >> i) & 1u) {
                        // The first extension byte covers 32 to 39 and the second 40 to 47: bit 2
                        // of the second gives 32 + 8 + 2 = 42.
                        bits.push_back(32 + 8 * ext + i);
                    }
                }
            }
        }
        characteristics = Variant::Array(SafeArray::OfNumbers(VarType::Int32, bits));
    }

    PropertyList p;
    p.emplace_back(u"Manufacturer", MaybeText(vendor));
    p.emplace_back(u"Name", MaybeText(version));
    p.emplace_back(u"SMBIOSBIOSVersion", MaybeText(version));
    p.emplace_back(u"Version", Text(oemVersion));
    p.emplace_back(u"BIOSVersion", Variant::Array(SafeArray::OfStrings(std::move(biosVersion))));
    p.emplace_back(u"ReleaseDate", MaybeText(wmiDate));
    p.emplace_back(u"SerialNumber", MaybeText(ReadDmiId(root, "product_serial")));
    p.emplace_back(u"PrimaryBIOS", Variant::Bool(true));
    p.emplace_back(u"SMBIOSPresent", Variant::Bool(smbios.present));
    p.emplace_back(u"SMBIOSMajorVersion",
                   smbios.version ? Variant::Int32(smbios.version->major) : Variant::Null());
    p.emplace_back(u"SMBIOSMinorVersion",
                   smbios.version ? Variant::Int32(smbios.version->minor) : Variant::Null());
    p.emplace_back(u"BiosCharacteristics", std::move(characteristics));
    p.emplace_back(u"Status", Text("OK"));
    return {std::move(p)};
}

// Reports one board even when no DMI file can be read; its descriptive fields are then Null and
// the fixed ones remain.
std::vector<PropertyList> CollectBaseBoard(const std::string& root) {
    PropertyList p;
    p.emplace_back(u"Manufacturer", MaybeText(ReadDmiId(root, "board_vendor")));
    p.emplace_back(u"Product", MaybeText(ReadDmiId(root, "board_name")));
    p.emplace_back(u"Version", MaybeText(ReadDmiId(root, "board_version")));
    p.emplace_back(u"SerialNumber", MaybeText(ReadDmiId(root, "board_serial")));
    p.emplace_back(u"Tag", Text("Base Board"));
    p.emplace_back(u"Name", Text("Base Board"));
    p.emplace_back(u"HostingBoard", Variant::Bool(true));
    p.emplace_back(u"Status", Text("OK"));
    return {std::move(p)};
}

// Gives one instance per package, not per logical processor. A package is matched to its SMBIOS
// socket by position alone, so the order of both lists matters; packages beyond the last socket
// structure go without the facts taken from it.
std::vector<PropertyList> CollectProcessors(const std::string& root) {
    const auto packages = ReadProcessorPackages(root);
    const SmbiosFacts smbios = ReadSmbios(root);
    const auto sockets = smbios.OfType(kSmbiosProcessor);
    // Read from cpu0 once and applied to every package.
    const auto maxKHz =
        ReadSysrootFile(root, "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", 64);
    // One answer for the whole machine: the widths and the architecture of each instance follow
    // it, while the description text goes by the package's own "lm" flag.
    const bool wide = Is64Bit(root, packages);

    std::vector<PropertyList> out;
    for (std::size_t i = 0; i < packages.size(); ++i) {
        const ProcessorPackage& cpu = packages[i];
        const SmbiosStructure* socket = i < sockets.size() ? sockets[i] : nullptr;
        const std::string vendor = cpu.Value("vendor_id");
        std::string arch = "x86";
        if (cpu.HasFlag("lm")) {
            arch = vendor == "AuthenticAMD" ? "AMD64" : "Intel64";
        }
        const std::string description = arch + " Family " + cpu.Value("cpu family") + " Model " +
                                        cpu.Value("model") + " Stepping " + cpu.Value("stepping");

        // When "cpu cores" is missing, the distinct core ids are counted: logical processors with
        // ids 0, 0, 1, 1 make two cores. A block without a core id counts as a core of its own
        // under its "processor" number, which at() requires to be there.
        std::optional<std::int64_t> cores = Number(cpu.Value("cpu cores"));
        if (!cores) {
            std::set<std::string> ids;
            for (const auto& b : cpu.logical) {
                const auto it = b.find("core id");
                ids.insert(it == b.end() ? b.at("processor") : it->second);
            }
            cores = static_cast<std::int64_t>(ids.size());
        }
        const auto current = RoundedMHz(cpu.Value("cpu MHz"));
        // The current speed stands in when the cpufreq file is missing or not a number.
        std::optional<std::int64_t> max = current;
        if (maxKHz) {
            if (const auto khz = ParseUnsigned(*maxKHz)) {
                // Adding 500 rounds kHz to the nearest MHz: 2660500 gives 2661, 2660499 gives
                // 2660.
                max = static_cast<std::int64_t>((*khz + 500) / 1000);
            }
        }
        std::optional<std::int64_t> family = 2; // "Unknown"
        std::optional<std::int64_t> extClock;
        std::optional<std::string> socketName;
        if (socket != nullptr) {
            if (const auto f = socket->Byte(0x06)) {
                // 0xFE says that the family does not fit in one byte and is held in the word at
                // 0x28; a structure too short to have that word leaves the family at 2.
                family = *f == 0xFE ? socket->Word(0x28).value_or(2) : *f;
            }
            // A clock of 0 means unknown in SMBIOS, so it is left out and reported as Null.
            if (const auto clock = socket->Word(0x12); clock && *clock != 0) {
                extClock = *clock;
            }
            socketName = socket->String(0x04);
        }
        // "8192 KB" is cut at the blank to "8192", since Number gets the digits without their
        // unit.
        std::string cache = cpu.Value("cache size");
        if (const auto space = cache.find(' '); space != std::string::npos) {
            cache.resize(space);
        }
        std::optional<std::int64_t> l2 = Number(cache);
        std::optional<std::int64_t> l3;
        if (socket != nullptr) {
            // The size from cpuinfo has priority for L2 and the SMBIOS cache data fill in only
            // when it gives no number. L3 comes from SMBIOS alone.
            if (!l2) {
                l2 = smbios.ProcessorCacheKiB(*socket, 0x1C);
            }
            l3 = smbios.ProcessorCacheKiB(*socket, 0x1E);
        }

        PropertyList p;
        p.emplace_back(u"DeviceID", Text("CPU" + std::to_string(i)));
        p.emplace_back(u"Name", TextOrNull(cpu.Value("model name")));
        p.emplace_back(u"Manufacturer", TextOrNull(vendor));
        p.emplace_back(u"Description", Text(description));
        p.emplace_back(u"Caption", Text(description));
        p.emplace_back(u"Family", Int32Or(family));
        p.emplace_back(u"Stepping", TextOrNull(cpu.Value("stepping")));
        p.emplace_back(u"NumberOfCores", Int32Or(cores));
        p.emplace_back(u"NumberOfLogicalProcessors",
                       Variant::Int32(static_cast<std::int32_t>(cpu.logical.size())));
        p.emplace_back(u"MaxClockSpeed", Int32Or(max));
        p.emplace_back(u"CurrentClockSpeed", Int32Or(current));
        p.emplace_back(u"ExtClock", Int32Or(extClock));
        p.emplace_back(u"L2CacheSize", Int32Or(l2));
        // An unknown L3 size is reported as 0, where an unknown L2 size is Null.
        p.emplace_back(u"L3CacheSize", l3 ? Int32Or(l3) : Variant::Int32(0));
        p.emplace_back(u"AddressWidth", Variant::Int32(wide ? 64 : 32));
        p.emplace_back(u"DataWidth", Variant::Int32(wide ? 64 : 32));
        p.emplace_back(u"Architecture", Variant::Int32(wide ? 9 : 0));
        p.emplace_back(u"SocketDesignation", MaybeText(socketName));
        p.emplace_back(u"Status", Text("OK"));
        out.push_back(std::move(p));
    }
    return out;
}

// Translates SMBIOS codes into the CIM numbering, which differs: DDR3 is 0x18 in one and 24 in the
// other only because those are the same number, but DDR is 0x12 (18) against 20. Codes outside the
// table give 0; the raw code stays readable in SMBIOSMemoryType.
std::int32_t WmiMemoryType(std::uint8_t smbiosType) {
    switch (smbiosType) {
    case 0x12:
        return 20; // DDR
    case 0x13:
        return 21; // DDR2
    case 0x14:
        return 22; // DDR2 FB-DIMM
    case 0x18:
        return 24; // DDR3
    case 0x19:
        return 25; // FBD2
    default:
        return 0; // Unknown
    }
}

// Maps SMBIOS form factors to the CIM numbers, so a DIMM goes from 9 to 8. No raw code is
// published beside it, so an unlisted form is seen only as 0.
std::int32_t WmiFormFactor(std::uint8_t smbiosFormFactor) {
    switch (smbiosFormFactor) {
    case 0x03:
        return 7; // SIMM
    case 0x09:
        return 8; // DIMM
    case 0x0C:
        return 11; // RIMM
    case 0x0D:
        return 12; // SODIMM
    default:
        return 0; // Unknown
    }
}

// The installed size of a memory device in bytes; nullopt for an empty slot, 0 for unknown.
std::optional<std::uint64_t> MemoryDeviceBytes(const SmbiosStructure& s) {
    const auto size = s.Word(0x0C);
    if (!size || *size == 0) {
        return std::nullopt;
    }
    // Tested before the unit bit: 0xFFFF has that bit set as well and would otherwise read as
    // 32767 KiB.
    if (*size == 0xFFFF) {
        return 0;
    }
    // 0x7FFF sends the reader to the 32-bit extended size in MiB. The widening cast precedes the
    // shift: 32768 MiB is 34359738368 bytes, more than 32 bits hold.
    if (*size == 0x7FFF) {
        const auto extended = s.Dword(0x1C);
        return extended ? static_cast<std::uint64_t>(*extended & 0x7FFFFFFFu) << 20 : 0;
    }
    const std::uint64_t units = *size & 0x7FFFu;
    // Bit 15 selects the unit, KiB when set and MiB when clear: 0x2000 is 8192 MiB, or 8589934592
    // bytes, and 0x8200 is 512 KiB.
    return (*size & 0x8000u) ? units << 10 : units << 20;
}

std::vector<PropertyList> CollectPhysicalMemory(const std::string& root) {
    const SmbiosFacts smbios = ReadSmbios(root);
    std::vector<PropertyList> out;
    for (const SmbiosStructure* dev : smbios.OfType(kSmbiosMemoryDevice)) {
        const auto bytes = MemoryDeviceBytes(*dev);
        // Empty slots are skipped, but a module of unknown size (0 bytes) is kept and gets a Null
        // capacity.
        if (!bytes) {
            continue;
        }
        std::optional<std::int64_t> speed;
        if (const auto s = dev->Word(0x15); s && *s != 0) {
            // 0xFFFF marks a speed too large for the word, which then stands in the dword at 0x54.
            // If the structure ends before that, the speed stays unknown.
            if (*s == 0xFFFF) {
                if (const auto ext = dev->Dword(0x54)) {
                    speed = *ext;
                }
            } else {
                speed = *s;
            }
        }
        std::optional<std::int64_t> configured;
        if (const auto s = dev->Word(0x20); s && *s != 0 && *s != 0xFFFF) {
            configured = *s;
        }
        // 0xFFFF is SMBIOS's mark for an unknown width; a missing field gives Null in the same
        // way.
        const auto width = [&](std::size_t off) -> Variant {
            const auto w = dev->Word(off);
            return w && *w != 0xFFFF ? Variant::Int32(*w) : Variant::Null();
        };
        const auto type = dev->Byte(0x12);
        const auto form = dev->Byte(0x0E);

        PropertyList p;
        // Numbered by modules listed so far, not by slot, so the tags have no gaps: with slot 0
        // empty, the module in slot 1 is "Physical Memory 0".
        p.emplace_back(u"Tag", Text("Physical Memory " + std::to_string(out.size())));
        p.emplace_back(u"Name", Text("Physical Memory"));
        p.emplace_back(u"Capacity", *bytes == 0 ? Variant::Null() : Uint64Text(*bytes));
        p.emplace_back(u"Speed", Int32Or(speed));
        p.emplace_back(u"ConfiguredClockSpeed", Int32Or(configured));
        p.emplace_back(u"DeviceLocator", MaybeText(dev->String(0x10)));
        p.emplace_back(u"BankLabel", MaybeText(dev->String(0x11)));
        p.emplace_back(u"Manufacturer", MaybeText(dev->String(0x17)));
        p.emplace_back(u"SerialNumber", MaybeText(dev->String(0x18)));
        p.emplace_back(u"PartNumber", MaybeText(dev->String(0x1A)));
        p.emplace_back(u"MemoryType",
                       type ? Variant::Int32(WmiMemoryType(*type)) : Variant::Null());
        p.emplace_back(u"SMBIOSMemoryType", type ? Variant::Int32(*type) : Variant::Null());
        p.emplace_back(u"FormFactor",
                       form ? Variant::Int32(WmiFormFactor(*form)) : Variant::Null());
        p.emplace_back(u"DataWidth", width(0x0A));
        p.emplace_back(u"TotalWidth", width(0x08));
        out.push_back(std::move(p));
    }
    return out;
}

// Returns a copy, not a reference into the map, so it can be called on a temporary, as
// CollectComputerSystem does.
std::optional<std::uint64_t> MemValue(const std::map<std::string, std::uint64_t>& m,
                                      const std::string& key) {
    const auto it = m.find(key);
    return it == m.end() ? std::nullopt : std::optional<std::uint64_t>(it->second);
}

// Nullopt when the mount table cannot be read or has no entry for "/".
std::optional<std::string> RootDevice(const std::string& root) {
    const auto text = ReadSysrootFile(root, "proc/mounts");
    if (!text) {
        return std::nullopt;
    }
    std::optional<std::string> device;
    for (const auto& m : ParseMounts(*text)) {
        if (m.mountPoint == "/") {
            device = m.device; // the last mount over "/" is the one in use
        }
    }
    return device;
}

std::vector<PropertyList> CollectOperatingSystem(const std::string& root) {
    const auto release = ReadOsRelease(root);
    const auto field = [&](const char* key) -> std::string {
        const auto it = release.find(key);
        return it == release.end() ? std::string() : it->second;
    };
    // Falls back from PRETTY_NAME to NAME to a fixed word, so the caption is never empty.
    std::string caption = field("PRETTY_NAME");
    if (caption.empty()) {
        caption = field("NAME");
    }
    if (caption.empty()) {
        caption = "Linux";
    }
    const auto mem = ReadMemInfo(root);
    const auto total = MemValue(mem, "MemTotal");
    // MemAvailable includes memory the kernel can reclaim from caches, so it is preferred; MemFree
    // serves kernels that do not report it.
    auto free = MemValue(mem, "MemAvailable");
    if (!free) {
        free = MemValue(mem, "MemFree");
    }
    // Missing swap values count as 0, so that the virtual totals below still come out as plain
    // memory.
    const auto swapTotal = MemValue(mem, "SwapTotal").value_or(0);
    const auto swapFree = MemValue(mem, "SwapFree").value_or(0);

    std::optional<std::string> build;
    // The build is the run of digits after '#': in "#91-generic SMP" the first other character is
    // at 3, so two characters from 1 give "91". A letter right after '#' leaves the build Null.
    if (const auto version = ReadKernelValue(root, "version"); version && (*version)[0] == '#') {
        const auto end = version->find_first_not_of("0123456789", 1);
        if (end != 1) {
            build = version->substr(1, end == std::string::npos ? std::string::npos : end - 1);
        }
    }
    const bool wide = Is64Bit(root, ReadProcessorPackages(root));

    PropertyList p;
    p.emplace_back(u"Caption", Text(caption));
    // Three parts joined by bars, as in "Linux|/|/dev/sda1"; the last is empty when the root
    // device is unknown.
    p.emplace_back(u"Name", Text(caption + "|/|" + RootDevice(root).value_or("")));
    p.emplace_back(u"Manufacturer", TextOrNull(field("NAME")));
    p.emplace_back(u"Version", MaybeText(ReadKernelValue(root, "osrelease")));
    p.emplace_back(u"BuildNumber", MaybeText(build));
    p.emplace_back(u"OSArchitecture", Text(wide ? "64-bit" : "32-bit"));
    p.emplace_back(u"OSType", Variant::Int32(36)); // LINUX in the CIM numbering
    p.emplace_back(u"CSName", MaybeText(ReadKernelValue(root, "hostname")));
    p.emplace_back(u"Primary", Variant::Bool(true));
    // The four memory figures here stay in the KiB of /proc/meminfo, unlike TotalPhysicalMemory in
    // CollectComputerSystem, which is in bytes.
    p.emplace_back(u"TotalVisibleMemorySize", Uint64Text(total));
    p.emplace_back(u"FreePhysicalMemory", Uint64Text(free));
    p.emplace_back(u"TotalVirtualMemorySize",
                   total ? Uint64Text(*total + swapTotal) : Variant::Null());
    p.emplace_back(u"FreeVirtualMemory", free ? Uint64Text(*free + swapFree) : Variant::Null());
    return {std::move(p)};
}

std::vector<PropertyList> CollectComputerSystem(const std::string& root) {
    const auto packages = ReadProcessorPackages(root);
    std::int64_t logical = 0;
    for (const auto& p : packages) {
        logical += static_cast<std::int64_t>(p.logical.size());
    }
    const auto total = MemValue(ReadMemInfo(root), "MemTotal");
    const bool wide = Is64Bit(root, packages);

    PropertyList p;
    p.emplace_back(u"Name", MaybeText(ReadKernelValue(root, "hostname")));
    p.emplace_back(u"Manufacturer", MaybeText(ReadDmiId(root, "sys_vendor")));
    p.emplace_back(u"Model", MaybeText(ReadDmiId(root, "product_name")));
    p.emplace_back(u"SystemType", Text(wide ? "x64-based PC" : "X86-based PC"));
    // With no package found, both processor counts are Null, since 0 would state something about
    // the machine that was not read.
    p.emplace_back(u"NumberOfProcessors",
                   packages.empty() ? Variant::Null()
                                    : Variant::Int32(static_cast<std::int32_t>(packages.size())));
    p.emplace_back(u"NumberOfLogicalProcessors",
                   logical == 0 ? Variant::Null()
                                : Variant::Int32(static_cast<std::int32_t>(logical)));
    // /proc/meminfo counts in KiB, so 16384000 becomes 16777216000 bytes.
    p.emplace_back(u"TotalPhysicalMemory", total ? Uint64Text(*total * 1024) : Variant::Null());
    p.emplace_back(u"PartOfDomain", Variant::Bool(false));
    return {std::move(p)};
}

std::vector<PropertyList> CollectLogicalDisks(const std::string& root) {
    std::vector<PropertyList> out;
    const auto text = ReadSysrootFile(root, "proc/mounts");
    if (!text) {
        return out;
    }
    std::set<std::string> seen;
    for (const auto& m : ParseMounts(*text)) {
        // Only mounts of a /dev/ device count, which leaves out proc, tmpfs and the like. The
        // device is tested first, so a skipped mount does not claim its mount point in `seen`;
        // after that a repeated mount point yields one disk.
        if (m.device.rfind("/dev/", 0) != 0 || !seen.insert(m.mountPoint).second) {
            continue;
        }
        std::optional<std::uint64_t> size;
        std::optional<std::uint64_t> freeSpace;
        struct statvfs st {};
        // The mount point is looked up under the sysroot. When the call fails the disk is still
        // listed, with Null sizes.
        if (::statvfs(JoinSysroot(root, m.mountPoint).c_str(), &st) == 0) {
            size = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
            // f_bavail leaves out the blocks reserved for root, so this is what ordinary users can
            // still write. Both figures count in units of f_frsize, and the cast makes the product
            // 64-bit.
            freeSpace = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
        }
        PropertyList p;
        p.emplace_back(u"DeviceID", Text(m.mountPoint));
        p.emplace_back(u"Name", Text(m.mountPoint));
        p.emplace_back(u"FileSystem", Text(m.fsType));
        p.emplace_back(u"VolumeName", Text(m.device));
        p.emplace_back(u"Description", Text("Local Fixed Disk"));
        p.emplace_back(u"DriveType", Variant::Int32(3));
        p.emplace_back(u"Size", Uint64Text(size));
        p.emplace_back(u"FreeSpace", Uint64Text(freeSpace));
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace

// Built once, on first use, and read-only afterwards, so threads can share it without a lock. A
// new class needs an entry here with its collector, and ExecQuery then finds it.
const std::vector<Win32Class>& Win32Classes() {
    // Never destroyed: threads may still query while the process runs its exit hooks.
    static NeverDestroyed<std::vector<Win32Class>> classes(std::vector<Win32Class>{
        {u"Win32_BIOS", CollectBios},
        {u"Win32_BaseBoard", CollectBaseBoard},
        {u"Win32_Processor", CollectProcessors},
        {u"Win32_PhysicalMemory", CollectPhysicalMemory},
        {u"Win32_OperatingSystem", CollectOperatingSystem},
        {u"Win32_ComputerSystem", CollectComputerSystem},
        {u"Win32_LogicalDisk", CollectLogicalDisks},
    });
    return classes.get();
}

// The pointer refers into the table, which neither changes nor goes away, so callers may keep it.
// ExecQuery turns nullptr into kWBEM_E_INVALID_CLASS.
const Win32Class* FindWin32Class(std::u16string_view name) {
    for (const auto& c : Win32Classes()) {
        if (EqualsNoCase(c.name, name)) {
            return &c;
        }
    }
    return nullptr;
}

// Falls back to "localhost" so that __SERVER has text in every object, whereas the collectors
// report an unreadable host name as Null.
MachineName ReadMachineName(const std::string& root) {
    const auto host = ReadKernelValue(root, "hostname");
    return MachineName{Utf8ToUtf16(host.value_or("localhost"))};
}

} // namespace qmon::cimv2
