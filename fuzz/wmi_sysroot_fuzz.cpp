// Fuzzes the cimv2 provider's readers of outside bytes: the SMBIOS table and entry point,
// /proc/cpuinfo, /proc/meminfo, /proc/mounts and os-release. The input is cut into those
// files of a scratch sysroot, and every class is built from them.

#include "platform/cimv2/smbios.h"
#include "platform/cimv2/sysroot.h"
#include "platform/cimv2/text_facts.h"
#include "platform/cimv2/variant.h"
#include "platform/cimv2/win32_classes.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

std::string gRoot;

const char* const kFiles[] = {
    "sys/firmware/dmi/tables/DMI",
    "sys/firmware/dmi/tables/smbios_entry_point",
    "proc/cpuinfo",
    "proc/meminfo",
    "proc/mounts",
    "etc/os-release",
};

void MakeDirs(const std::string& path) {
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') {
            ::mkdir(path.substr(0, i).c_str(), 0700);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    gRoot = std::string(tmp && *tmp ? tmp : "/tmp") + "/qmon-cimv2-fuzz-XXXXXX";
    if (::mkdtemp(gRoot.data()) == nullptr) {
        std::abort();
    }
    for (const char* f : kFiles) {
        MakeDirs(gRoot + "/" + f);
    }
    qmon::cimv2::SetSysroot(gRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The parsers on the whole input, each field reader at every offset of the first
    // structures.
    const auto structures = qmon::cimv2::ParseSmbiosTable(input);
    for (std::size_t i = 0; i < structures.size() && i < 16; ++i) {
        const auto& s = structures[i];
        for (std::size_t off = 0; off <= s.Length() + 8; ++off) {
            (void)s.Byte(off);
            (void)s.Word(off);
            (void)s.Dword(off);
            (void)s.Qword(off);
            (void)s.String(off);
        }
    }
    (void)qmon::cimv2::ParseSmbiosEntryPoint(input);
    (void)qmon::cimv2::ParseCpuInfo(input);
    (void)qmon::cimv2::ParseMemInfo(input);
    (void)qmon::cimv2::ParseOsRelease(input);
    (void)qmon::cimv2::ParseMounts(input);

    // The input cut at "\x01\x02" separators into the sysroot's files, then every class.
    std::size_t start = 0;
    for (const char* f : kFiles) {
        std::size_t end = input.find("\x01\x02", start);
        if (end == std::string::npos) {
            end = input.size();
        }
        std::ofstream(gRoot + "/" + f, std::ios::binary | std::ios::trunc)
            << input.substr(start, end - start);
        start = end < input.size() ? end + 2 : input.size();
    }
    for (const auto& cls : qmon::cimv2::Win32Classes()) {
        for (const auto& instance : cls.collect(gRoot)) {
            for (const auto& [name, value] : instance) {
                qmon::cimv2::Variant text;
                (void)qmon::cimv2::ChangeType(value, qmon::cimv2::VarType::String, &text);
            }
        }
    }
    return 0;
}
