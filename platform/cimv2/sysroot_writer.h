#pragma once
// Lays out a sysroot directory that the cimv2 provider reads (see README.md): DMI id files,
// an SMBIOS entry point and structure table, /proc/cpuinfo, /proc/meminfo, /proc/mounts,
// kernel identity files and os-release, all describing one consistent machine.

#include <cstdint>
#include <string>
#include <vector>

namespace qmon::cimv2 {

struct MemoryModuleFacts {
    std::string deviceLocator; // "DIMM 1"
    std::string bankLabel;     // "BANK 0"
    std::string manufacturer;
    std::string partNumber;
    std::string serialNumber;
    std::uint64_t sizeMiB = 0;      // 0: an empty slot (listed in SMBIOS, not installed)
    std::uint32_t speedMHz = 0;     // 0: unknown
    std::uint8_t smbiosType = 0x13; // SMBIOS memory type: 0x12 DDR, 0x13 DDR2, 0x18 DDR3
    std::uint8_t formFactor = 0x09; // SMBIOS form factor: 0x09 DIMM, 0x0D SODIMM
    std::uint16_t dataWidth = 64;
    std::uint16_t totalWidth = 64;
};

// An on-board device as SMBIOS lists it (structure type 10).
struct OnboardDeviceFacts {
    std::uint8_t type = 1; // 1 other, 3 video, 5 Ethernet, 7 sound, 8 PATA, 9 SATA
    bool enabled = true;
    std::string description;
};

struct MountFacts {
    std::string device;     // "/dev/sda1"
    std::string mountPoint; // "/"; created as a directory below the sysroot
    std::string fsType;     // "ext4"
};

struct SysrootFacts {
    // Firmware (SMBIOS type 0).
    std::string biosVendor;
    std::string biosVersion;
    std::string biosDate;             // "MM/DD/YYYY"
    std::uint8_t biosRomSize64K = 15; // ROM size in 64 KiB units minus one (15 = 1 MiB)
    // BIOS characteristic bits as WMI lists them: 0..31 the main word, 32..39 the first
    // extension byte, 40..47 the second.
    std::vector<std::uint8_t> biosCharacteristics;
    std::uint8_t smbiosMajor = 2;
    std::uint8_t smbiosMinor = 4;

    // System (SMBIOS type 1).
    std::string systemVendor;
    std::string productName;
    std::string productVersion;
    std::string productSerial;
    std::string productUuid; // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" or empty

    // Baseboard (SMBIOS type 2).
    std::string boardVendor;
    std::string boardName;
    std::string boardVersion;
    std::string boardSerial;
    std::string boardAssetTag;

    // Processor (SMBIOS type 4 and /proc/cpuinfo).
    std::string cpuVendorId = "GenuineIntel";
    std::string cpuModelName;
    int cpuFamily = 15;
    int cpuModel = 6;
    int cpuStepping = 4;
    double cpuMHz = 0;             // current speed
    std::uint32_t maxMHz = 0;      // rated speed, 0: same as cpuMHz
    std::uint32_t extClockMHz = 0; // external (bus) clock
    std::uint32_t l1CacheKiB = 32; // per package, SMBIOS type 7
    std::uint32_t l2CacheKiB = 0;
    std::uint32_t l3CacheKiB = 0; // 0: none (extreme-edition processors have one)
    int packages = 1;
    int coresPerPackage = 1;
    int threadsPerCore = 1;
    std::vector<std::string> cpuFlags;
    std::string socketDesignation = "Socket 775";
    std::uint8_t smbiosProcessorFamily = 0xB2; // SMBIOS family code

    // On-board devices.
    std::vector<OnboardDeviceFacts> onboardDevices{
        {5, true, "Gigabit Ethernet Controller"},
        {7, true, "High Definition Audio Controller"},
        {9, true, "Serial ATA Controller"},
        {1, true, "IEEE 1394 Controller"},
    };

    // Memory.
    std::vector<MemoryModuleFacts> memory;
    // /proc/meminfo; 0 for MemTotal means the installed modules' sum less 1 %.
    std::uint64_t memTotalKiB = 0;
    std::uint64_t memAvailableKiB = 0; // 0: half of MemTotal
    std::uint64_t swapTotalKiB = 0;
    std::uint64_t swapFreeKiB = 0;

    // Operating system.
    std::string osName = "Debian GNU/Linux";
    std::string osVersionId = "12";
    std::string osPrettyName = "Debian GNU/Linux 12 (bookworm)";
    std::string kernelRelease = "6.1.0-18-amd64";
    std::string kernelBuild = "1"; // "#<build> SMP ..." in /proc/sys/kernel/version
    std::string hostname = "qmon-board";

    // Disks.
    std::vector<MountFacts> mounts{{"/dev/sda1", "/", "ext4"}};
};

// Writes the sysroot below `dir` (created when missing). Existing files of the layout are
// replaced atomically; nothing else in `dir` is touched. Throws qmon::Error on failure.
void WriteSysrootFromFacts(const std::string& dir, const SysrootFacts& facts);

// The SMBIOS structure table and entry point that WriteSysrootFromFacts writes, for tests
// and fuzzers that want the bytes alone.
std::string BuildSmbiosTable(const SysrootFacts& facts);
std::string BuildSmbiosEntryPoint(const SysrootFacts& facts, std::uint32_t tableLength);

} // namespace qmon::cimv2
