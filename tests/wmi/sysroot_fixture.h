#pragma once
// A test sysroot: the default virtual board's machine written by WriteSysrootFromFacts
// into a fresh temporary directory, removed again at the end.

#include "platform/cimv2/sysroot_writer.h"
#include "tests/support/test_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qmon::cimv2::test {

inline SysrootFacts BoardFacts() {
    SysrootFacts f;
    f.biosVendor = "Orvane Corp.";
    f.biosVersion = "KR77220W.73K.0123.2006.0815.1200";
    f.biosDate = "08/15/2006";
    // Six characteristics: PCI, BIOS upgradeable, shadowing, boot from CD, ACPI, USB legacy.
    f.biosCharacteristics = {7, 11, 12, 15, 32, 33};
    f.systemVendor = "Orvane Corp.";
    f.productName = "KR77220W";
    f.productVersion = "AAD12345-301";
    f.productSerial = ""; // not reported: a null property
    f.boardVendor = "Orvane Corp.";
    f.boardName = "KR77220W";
    f.boardVersion = "AAD12345-301";
    f.boardSerial = "BQKR62800123";
    f.cpuModelName = "Orvane(R) Corvella(R) 4 CPU 3.20GHz";
    f.cpuFamily = 15;
    f.cpuModel = 6;
    f.cpuStepping = 5;
    f.cpuMHz = 3200.0;
    f.maxMHz = 3200;
    f.extClockMHz = 266;
    f.l2CacheKiB = 2048;
    f.coresPerPackage = 2;
    f.threadsPerCore = 1;
    f.cpuFlags = {"fpu", "sse2", "ht", "lm"};
    f.memory = {
        {"DIMM 1", "BANK 0", "Kelmar", "KM2G667", "0001", 1024, 667},
        {"DIMM 2", "BANK 1", "Kelmar", "KM2G667", "0002", 2048, 667},
        {"DIMM 3", "BANK 2", "", "", "", 0, 0}, // an empty slot
    };
    f.memTotalKiB = 3096000;
    f.memAvailableKiB = 2000000;
    f.hostname = "board-under-test";
    return f;
}

#ifdef WMI_FIXTURE_SYSROOT
// The board sysroot the build writes once (make_fixture_sysroot); tests only read it.
inline std::string FixtureSysroot() {
    return WMI_FIXTURE_SYSROOT;
}
#endif

// A sysroot of the test's own in a fresh temporary directory: written from `facts`, or
// left empty.
class TempSysroot {
public:
    explicit TempSysroot(const SysrootFacts& facts) : TempSysroot() {
        WriteSysrootFromFacts(dir_, facts);
    }
    TempSysroot() : dir_(temp_.str()) {}

    const std::string& Dir() const { return dir_; }

private:
    qmon::testing::TestDir temp_;
    std::string dir_;
};

} // namespace qmon::cimv2::test
