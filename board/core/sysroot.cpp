/*
 * Copies a profile, the running state and the boot facts into one record and hands it to the
 * sysroot writer. Identity and memory layout come from the profile, the present clock from the
 * state, and the memory speed from the boot facts. Builds without the writer get an empty function
 * with the same signature.
 */
#include "board/core/sysroot.h"

#include <cmath>

#ifdef QMON_BOARD_HAS_SYSROOT_WRITER
#include "platform/cimv2/sysroot_writer.h"
#endif

namespace qmon::board {

#ifdef QMON_BOARD_HAS_SYSROOT_WRITER
void WriteBoardSysroot(const std::string& dir, const Profile& p, const BoardState& s,
                       const BootFacts& facts) {
    cimv2::SysrootFacts f;
    f.biosVendor = p.firmwareVendor;
    f.biosVersion = p.firmwareVersion;
    f.biosDate = p.firmwareDate;
    f.biosCharacteristics = {4, 7, 9, 11, 12, 15, 16, 19, 26, 27, 28, 29, 32, 33};
    f.systemVendor = p.systemVendor;
    f.productName = p.systemProduct;
    f.productVersion = p.systemVersion;
    f.productSerial = p.systemSerial;
    f.boardVendor = p.boardVendor;
    f.boardName = p.boardProduct;
    f.boardVersion = p.boardVersion;
    f.boardSerial = p.boardSerial;
    f.cpuVendorId = p.cpuVendorId;
    f.cpuModelName = p.cpuBrand;
    f.cpuFamily = p.cpuFamily;
    f.cpuModel = p.cpuModel;
    f.cpuStepping = p.cpuStepping;
    // The present speed, to three decimals: 266.6667 MHz times 9 gives 2400.0. The maximum below
    // uses the profile's base clock instead, so a changed clock does not move it.
    f.cpuMHz = std::round(s.clock.current[0] * s.multiplier * 1000.0) / 1000.0;
    f.maxMHz = static_cast<std::uint32_t>(std::lround(p.baseFreq[0] * p.multiplier));
    f.extClockMHz = static_cast<std::uint32_t>(std::lround(s.clock.current[0]));
    f.l2CacheKiB = p.l2CacheKiB;
    f.packages = 1;
    f.coresPerPackage = p.cores;
    // Needs a non-zero core count; 4 logical processors on 2 cores give 2.
    f.threadsPerCore = p.logicalProcessors / p.cores;
    f.cpuFlags = {"fpu",  "vme", "de",   "pse", "tsc", "msr",  "pae", "mce",     "cx8",
                  "apic", "sep", "mtrr", "pge", "mca", "cmov", "pat", "clflush", "mmx",
                  "fxsr", "sse", "sse2", "ht",  "nx",  "lm",   "pni", "ssse3",   "cx16"};
    if (!p.socket.empty()) {
        f.socketDesignation = p.socket;
    }
    // SMBIOS memory type codes; a type other than DDR3 or DDR is written as DDR2.
    const std::uint8_t type = p.memoryType == "DDR3" ? 0x18 : (p.memoryType == "DDR" ? 0x12 : 0x13);
    for (const MemoryModule& m : p.modules) {
        cimv2::MemoryModuleFacts mf;
        mf.deviceLocator = m.locator;
        mf.bankLabel = m.bank;
        mf.manufacturer = m.manufacturer;
        mf.partNumber = m.partNumber;
        mf.serialNumber = m.serial;
        mf.sizeMiB = m.sizeMiB;
        // A module of size 0 still gets an entry, with speed 0.
        mf.speedMHz = m.sizeMiB == 0 ? 0 : facts.memoryFrequency;
        mf.smbiosType = type;
        f.memory.push_back(mf);
    }
    f.hostname = "qmon-" + p.name;
    cimv2::WriteSysrootFromFacts(dir, f);
}
#else
void WriteBoardSysroot(const std::string&, const Profile&, const BoardState&, const BootFacts&) {}
#endif

} // namespace qmon::board
