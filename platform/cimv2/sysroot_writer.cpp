/*
 * Turns a SysrootFacts record into a directory tree with the /proc, /sys and /etc files from which
 * readers can learn about the described machine. WriteSysrootFromFacts checks its input, then
 * sends each file's content through WriteText. BuildSmbiosTable runs the Append helpers, which add
 * to one table string and draw handles from one running counter, so their order fixes the handles.
 * Caches precede the processor that refers to them, and the entry point is built after the table
 * because it stores the table's length.
 */
#include "platform/cimv2/sysroot_writer.h"

#include "platform/atomic_file.h"
#include "platform/cimv2/sysroot.h"
#include "platform/error.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace qmon::cimv2 {
namespace {

// Builds one SMBIOS structure: the formatted area, then its string set.
class StructureBuilder {
public:
    // The area starts zeroed, so fields that are not set read as 0. The length must be at least 4,
    // because the type, length and handle fill the first four bytes.
    StructureBuilder(std::uint8_t type, std::uint8_t length, std::uint16_t handle)
        : area_(length, '\0') {
        area_[0] = static_cast<char>(type);
        area_[1] = static_cast<char>(length);
        Word(2, handle);
    }

    void Byte(std::size_t off, std::uint64_t v) { Put(off, v, 1); }
    void Word(std::size_t off, std::uint64_t v) { Put(off, v, 2); }
    void Dword(std::size_t off, std::uint64_t v) { Put(off, v, 4); }
    void Qword(std::size_t off, std::uint64_t v) { Put(off, v, 8); }
    // Adds a string and stores its number at `off`; an empty text stores 0 (no string).
    void String(std::size_t off, const std::string& text) {
        // NUL ends a string in the table, so one inside the text would split it and shift the
        // numbers of later strings; such characters are dropped.
        std::string clean;
        for (char c : text) {
            if (c != '\0') {
                clean.push_back(c);
            }
        }
        // An empty entry would look like the end of the string set, and a string number has only
        // one byte, which limits the set to 255.
        if (clean.empty() || strings_.size() >= 255) {
            Byte(off, 0);
            return;
        }
        strings_.push_back(clean);
        Byte(off, strings_.size());
    }
    // Copies raw bytes as they are and stops at the end of the area; empty input leaves the field
    // zero.
    void Bytes(std::size_t off, const std::string& raw) {
        for (std::size_t i = 0; i < raw.size() && off + i < area_.size(); ++i) {
            area_[off + i] = raw[i];
        }
    }

    std::string Finish() const {
        std::string out = area_;
        // Even a structure without strings needs two NULs, otherwise ParseSmbiosTable could not
        // tell where the next one starts. With strings, each has its own NUL and one more closes
        // the set.
        if (strings_.empty()) {
            out.append(2, '\0');
        } else {
            for (const auto& s : strings_) {
                out += s;
                out.push_back('\0');
            }
            out.push_back('\0');
        }
        return out;
    }

private:
    // Writes the low n bytes of v, lowest first, so 0x1234 as a word becomes 34 12. Bytes beyond
    // the area are dropped, so the structure keeps the length stated in its header.
    void Put(std::size_t off, std::uint64_t v, std::size_t n) {
        for (std::size_t i = 0; i < n && off + i < area_.size(); ++i) {
            area_[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    }

    // Keeps the size given to the constructor, which is also the value in its second byte.
    std::string area_;
    // A string's number is its position here plus 1.
    std::vector<std::string> strings_;
};

// Replaces line breaks and NULs by blanks one for one, so a value cannot start a new line in a
// line-based file.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        out.push_back(c == '\n' || c == '\r' || c == '\0' ? ' ' : c);
    }
    return out;
}

// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" into the SMBIOS byte order (the first
// three fields little-endian); empty for text that is not a UUID.
std::string UuidBytes(const std::string& uuid) {
    std::string hex;
    for (char c : uuid) {
        if (c != '-') {
            hex.push_back(c);
        }
    }
    // 32 characters without hyphens out of 36 means that exactly four hyphens were present; where
    // they stood is not checked.
    if (hex.size() != 32 || uuid.size() != 36) {
        return {};
    }
    std::string bytes;
    for (std::size_t i = 0; i < 32; i += 2) {
        unsigned v = 0;
        if (std::sscanf(hex.substr(i, 2).c_str(), "%2x", &v) != 1) {
            return {};
        }
        bytes.push_back(static_cast<char>(v));
    }
    // Reverses the first three fields, of 4, 2 and 2 bytes: a UUID starting 00112233-4455-6677 is
    // stored as 33 22 11 00 55 44 77 66. The last 8 bytes keep their order.
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
    std::swap(bytes[4], bytes[5]);
    std::swap(bytes[6], bytes[7]);
    return bytes;
}

std::uint64_t TotalInstalledMiB(const SysrootFacts& f) {
    std::uint64_t total = 0;
    for (const auto& m : f.memory) {
        total += m.sizeMiB;
    }
    return total;
}

// The separator goes before each item but the first, so an empty list gives an empty text.
std::string Join(const std::vector<std::string>& items, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += (i ? sep : "") + items[i];
    }
    return out;
}

// Fields in the mounts file are separated by blanks, so a blank, tab, line feed or backslash
// becomes a backslash and three octal digits: "/mnt/my disk" is written as "/mnt/my\040disk".
std::string EscapeMountField(const std::string& field) {
    std::string out;
    for (char c : field) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Puts a value in double quotes for os-release, whose values follow shell quoting. Line breaks are
// removed first, then the characters that stay special inside double quotes get a backslash: a$b
// becomes "a\$b".
std::string Quote(const std::string& v) {
    std::string out = "\"";
    for (char c : OneLine(v)) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out + "\"";
}

// A mount point must be absolute and stay below the sysroot.
void CheckMountPoint(const std::string& mountPoint) {
    if (mountPoint.empty() || mountPoint.front() != '/') {
        throw Error(error_kind::kSysroot, "mount point is not absolute: '" + mountPoint + "'");
    }
    for (const auto& part : std::filesystem::path(mountPoint)) {
        // Compares whole path components, so "/data/../x" is refused while "/data..x" is accepted.
        if (part == "..") {
            throw Error(error_kind::kSysroot,
                        "mount point leaves the sysroot: '" + mountPoint + "'");
        }
    }
}

// Writes one block per logical processor, numbered across all packages. With 2 packages of 2 cores
// and 2 threads, processor 5 is package 1, core 0, second thread. Core ids start again at 0 in
// each package, so a core is identified only together with its physical id.
std::string CpuInfoText(const SysrootFacts& f) {
    std::ostringstream out;
    int n = 0;
    char mhz[32];
    std::snprintf(mhz, sizeof mhz, "%.3f", f.cpuMHz);
    for (int p = 0; p < f.packages; ++p) {
        for (int c = 0; c < f.coresPerPackage; ++c) {
            for (int t = 0; t < f.threadsPerCore; ++t) {
                // A blank line separates blocks, so it precedes each block but the first.
                if (n > 0) {
                    out << '\n';
                }
                out << "processor\t: " << n++ << '\n'
                    << "vendor_id\t: " << OneLine(f.cpuVendorId) << '\n'
                    << "cpu family\t: " << f.cpuFamily << '\n'
                    << "model\t\t: " << f.cpuModel << '\n'
                    << "model name\t: " << OneLine(f.cpuModelName) << '\n'
                    << "stepping\t: " << f.cpuStepping << '\n'
                    << "cpu MHz\t\t: " << mhz << '\n'
                    << "cache size\t: " << f.l2CacheKiB << " KB\n"
                    << "physical id\t: " << p << '\n'
                    << "siblings\t: " << f.coresPerPackage * f.threadsPerCore << '\n'
                    << "core id\t\t: " << c << '\n'
                    << "cpu cores\t: " << f.coresPerPackage << '\n'
                    << "flags\t\t: " << OneLine(Join(f.cpuFlags, " ")) << '\n';
            }
        }
    }
    return out.str();
}

// Zero in the total or the available amount means not given, and a value is derived. For 8192 MiB
// installed, the total is 8388608 * 99 / 100 = 8304721 KiB, the available part half of that,
// 4152360, and the free part three quarters of the available part, 3114270.
std::string MemInfoText(const SysrootFacts& f) {
    std::uint64_t total = f.memTotalKiB;
    if (total == 0) {
        total = TotalInstalledMiB(f) * 1024 * 99 / 100;
    }
    const std::uint64_t available = f.memAvailableKiB != 0 ? f.memAvailableKiB : total / 2;
    const std::uint64_t freeKiB = available * 3 / 4;
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "MemTotal:       %8llu kB\nMemFree:        %8llu kB\nMemAvailable:   %8llu kB\n"
                  "SwapTotal:      %8llu kB\nSwapFree:       %8llu kB\n",
                  static_cast<unsigned long long>(total), static_cast<unsigned long long>(freeKiB),
                  static_cast<unsigned long long>(available),
                  static_cast<unsigned long long>(f.swapTotalKiB),
                  static_cast<unsigned long long>(f.swapFreeKiB));
    return buf;
}

void WriteText(const std::filesystem::path& root, const std::string& relative,
               const std::string& content) {
    const std::filesystem::path path = root / relative;
    std::error_code ec;
    // Directories that already exist are no error here, so writing into an existing tree works.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        throw Error(error_kind::kSysroot,
                    "cannot create '" + path.parent_path().string() + "': " + ec.message());
    }
    // The default durability applies, so each file is flushed to disk before the next one is
    // written. A failure here is reported with the file error kind, not the sysroot one used
    // above.
    platform::WriteFileAtomically(path.string(), content);
}

// Types 0 and 1: the firmware and the system.
void AppendBiosAndSystem(std::string& table, std::uint16_t& handle, const SysrootFacts& f) {
    // The counter starts at 0 in BuildSmbiosTable, so the firmware gets handle 0 and the system
    // handle 1.
    StructureBuilder bios(0, 0x18, handle++);
    bios.String(0x04, f.biosVendor);
    bios.String(0x05, f.biosVersion);
    bios.Word(0x06, 0xE000);
    bios.String(0x08, f.biosDate);
    bios.Byte(0x09, f.biosRomSize64K);
    std::uint64_t characteristics = 0;
    std::uint8_t ext[2] = {0, 0};
    for (std::uint8_t bit : f.biosCharacteristics) {
        // Bits 0 to 31 go into the 64-bit field and bits 32 to 47 into two extension bytes; higher
        // numbers are ignored. Bit 41 gives (41 - 32) / 8 = 1 and 9 % 8 = 1, so it sets bit 1 of
        // the second byte.
        if (bit < 32) {
            characteristics |= std::uint64_t{1} << bit;
        } else if (bit < 48) {
            ext[(bit - 32) / 8] |= static_cast<std::uint8_t>(1u << ((bit - 32) % 8));
        }
    }
    bios.Qword(0x0A, characteristics);
    bios.Byte(0x12, ext[0]);
    bios.Byte(0x13, ext[1]);
    bios.Byte(0x14, 0xFF);
    bios.Byte(0x15, 0xFF);
    bios.Byte(0x16, 0xFF);
    bios.Byte(0x17, 0xFF);
    table += bios.Finish();

    StructureBuilder system(1, 0x1B, handle++);
    system.String(0x04, f.systemVendor);
    system.String(0x05, f.productName);
    system.String(0x06, f.productVersion);
    system.String(0x07, f.productSerial);
    // Text that UuidBytes rejects gives no bytes, so the field stays all zero.
    system.Bytes(0x08, UuidBytes(f.productUuid));
    system.Byte(0x18, 6); // woken by the power switch
    table += system.Finish();
}

// Type 2: the base board, whose chassis takes the next handle.
void AppendBaseBoard(std::string& table, std::uint16_t& handle, const SysrootFacts& f) {
    const std::uint16_t chassisHandle = 0x0003;
    StructureBuilder board(2, 0x0F, handle++);
    board.String(0x04, f.boardVendor);
    board.String(0x05, f.boardName);
    board.String(0x06, f.boardVersion);
    board.String(0x07, f.boardSerial);
    board.String(0x08, f.boardAssetTag);
    board.Byte(0x09, 0x09); // hosting board, replaceable
    board.Word(0x0B, chassisHandle);
    board.Byte(0x0D, 0x0A); // motherboard
    table += board.Finish();
    // The board has taken handle 2 and refers to handle 3, so the counter moves on to 4 and no
    // later structure gets the chassis handle. Adding a structure before the board would break
    // these fixed numbers.
    handle = chassisHandle + 1;
}

// Type 7: one package's caches, before the processor that names their handles (0xFFFF for
// a level the processor lacks).
std::array<std::uint16_t, 3> AppendCaches(std::string& table, std::uint16_t& handle,
                                          const SysrootFacts& f) {
    // The package's caches first (type 7), so that the processor can name their handles.
    std::array<std::uint16_t, 3> cacheHandles = {0xFFFF, 0xFFFF, 0xFFFF};
    const std::uint32_t cacheKiB[3] = {f.l1CacheKiB, f.l2CacheKiB, f.l3CacheKiB};
    for (int level = 0; level < 3; ++level) {
        // A size of 0 means the level is absent: it gets no structure, uses up no handle and
        // leaves 0xFFFF for the processor.
        if (cacheKiB[level] == 0) {
            continue;
        }
        // Recorded before the constructor call below advances the counter. For the first package
        // with all three levels the caches get handles 4, 5 and 6, and the processor 7.
        cacheHandles[level] = handle;
        StructureBuilder cache(7, 0x13, handle++);
        cache.String(0x04, "L" + std::to_string(level + 1) + " Cache");
        cache.Word(0x05, 0x0180 | level); // enabled, internal, write-back
        // Sizes in 1 KiB units, or 64 KiB units (bit 15) when they do not fit.
        const std::uint32_t kib = cacheKiB[level];
        // 6144 KiB is stored as it is; 32768 KiB does not fit in 15 bits and becomes 0x8000 | 512
        // = 0x8200, which ProcessorCacheKiB turns back into 32768. Division rounds down to a
        // multiple of 64 KiB, and the minimum keeps a huge size from spilling into the unit bit.
        const std::uint32_t size = kib < 0x8000 ? kib : (0x8000 | std::min(kib / 64, 0x7FFFu));
        cache.Word(0x07, size);
        cache.Word(0x09, size);
        cache.Word(0x0B, 0x0002); // unknown SRAM type
        cache.Word(0x0D, 0x0002);
        cache.Byte(0x10, 0x05);                     // single-bit ECC
        cache.Byte(0x11, level == 0 ? 0x04 : 0x05); // data / unified
        cache.Byte(0x12, 0x07);                     // 8-way
        table += cache.Finish();
    }
    return cacheHandles;
}

// Type 4: package `p`.
void AppendProcessor(std::string& table, std::uint16_t& handle, const SysrootFacts& f, int p,
                     std::uint32_t maxMHz, const std::array<std::uint16_t, 3>& cacheHandles) {
    StructureBuilder cpu(4, 0x28, handle++);
    // With several packages the number is added to tell the sockets apart, as in "CPU 0" and "CPU
    // 1" for "CPU"; a single package keeps the plain text.
    cpu.String(0x04, f.packages > 1 ? f.socketDesignation + " " + std::to_string(p)
                                    : f.socketDesignation);
    cpu.Byte(0x05, 3); // central processor
    cpu.Byte(0x06, f.smbiosProcessorFamily);
    cpu.String(0x07, f.cpuVendorId);
    // Stepping takes bits 0 to 3, model bits 4 to 7 and family bits 8 to 11. Family 6, model 23
    // and stepping 10 give 0x600 | 0x70 | 0x0A = 0x67A; only the low four bits of the model are
    // used, and a family above 15 is stored as 15.
    const std::uint32_t signature =
        static_cast<std::uint32_t>((std::min(f.cpuFamily, 15) & 0xF) << 8) |
        static_cast<std::uint32_t>((f.cpuModel & 0xF) << 4) |
        static_cast<std::uint32_t>(f.cpuStepping & 0xF);
    cpu.Qword(0x08, signature);
    cpu.String(0x10, f.cpuModelName);
    cpu.Byte(0x11, 0x8D); // 1.3 V
    cpu.Word(0x12, f.extClockMHz);
    cpu.Word(0x14, maxMHz);
    cpu.Word(0x16, static_cast<std::uint32_t>(f.cpuMHz));
    cpu.Byte(0x18, 0x41); // populated, enabled
    cpu.Byte(0x19, 0x15); // LGA775
    // These must be the handles of caches already in the table for this same package; 0xFFFF
    // passes through for a missing level.
    cpu.Word(0x1A, cacheHandles[0]);
    cpu.Word(0x1C, cacheHandles[1]);
    cpu.Word(0x1E, cacheHandles[2]);
    cpu.Byte(0x23, f.coresPerPackage);
    cpu.Byte(0x24, f.coresPerPackage);
    cpu.Byte(0x25, f.coresPerPackage * f.threadsPerCore);
    cpu.Word(0x26, 0x04); // 64-bit capable
    table += cpu.Finish();
}

// Types 16 and 17: the memory array and its devices.
void AppendMemory(std::string& table, std::uint16_t& handle, const SysrootFacts& f) {
    // Kept in a variable because each memory device below refers back to its array by this handle.
    const std::uint16_t arrayHandle = handle++;
    StructureBuilder array(16, 0x0F, arrayHandle);
    array.Byte(0x04, 3);                 // system board
    array.Byte(0x05, 3);                 // system memory
    array.Byte(0x06, 3);                 // no error correction
    array.Dword(0x07, 8u * 1024 * 1024); // 8 GiB in KiB
    array.Word(0x0B, 0xFFFE);
    // Counts slots, not modules: entries of size 0 are included, since they get a device structure
    // too.
    array.Word(0x0D, f.memory.size());
    table += array.Finish();

    for (const auto& m : f.memory) {
        StructureBuilder dev(17, 0x22, handle++);
        dev.Word(0x04, arrayHandle);
        dev.Word(0x06, 0xFFFE);
        dev.Word(0x08, m.totalWidth);
        dev.Word(0x0A, m.dataWidth);
        // The 16-bit size field holds MiB up to 0x7FFE. From 0x7FFF on it holds just that marker
        // and the real size goes to the extended field: 4096 MiB is stored as 0x1000, while 32768
        // MiB is stored as 0x7FFF plus 32768 at 0x1C.
        if (m.sizeMiB >= 0x7FFF) {
            dev.Word(0x0C, 0x7FFF);
            dev.Dword(0x1C, m.sizeMiB & 0x7FFFFFFFu);
        } else {
            dev.Word(0x0C, m.sizeMiB);
        }
        dev.Byte(0x0E, m.formFactor);
        dev.String(0x10, m.deviceLocator);
        dev.String(0x11, m.bankLabel);
        // Size 0 describes an empty slot: its type becomes 0x02, unknown, and the maker, serial
        // and part texts are left out, while the locator and bank still name the slot.
        dev.Byte(0x12, m.sizeMiB == 0 ? 0x02 : m.smbiosType);
        dev.Word(0x13, 0x0080); // synchronous
        dev.Word(0x15, m.speedMHz);
        dev.String(0x17, m.sizeMiB == 0 ? std::string() : m.manufacturer);
        dev.String(0x18, m.sizeMiB == 0 ? std::string() : m.serialNumber);
        dev.String(0x1A, m.sizeMiB == 0 ? std::string() : m.partNumber);
        dev.Byte(0x1B, 1); // single rank
        dev.Word(0x20, m.speedMHz);
        table += dev.Finish();
    }
}

} // namespace

std::string BuildSmbiosTable(const SysrootFacts& f) {
    std::string table;
    std::uint16_t handle = 0;
    AppendBiosAndSystem(table, handle, f);
    AppendBaseBoard(table, handle, f);

    // Without a given maximum the current clock is used, its fraction cut off, so 2833.5 MHz
    // becomes 2833.
    const std::uint32_t maxMHz = f.maxMHz != 0 ? f.maxMHz : static_cast<std::uint32_t>(f.cpuMHz);
    for (int p = 0; p < f.packages; ++p) {
        const std::array<std::uint16_t, 3> cacheHandles = AppendCaches(table, handle, f);
        AppendProcessor(table, handle, f, p, maxMHz, cacheHandles);
    }

    if (!f.onboardDevices.empty()) {
        // The length is a single byte: 4 + 2 * 125 = 254 still fits, while 126 devices would need
        // 256.
        const std::size_t n = std::min<std::size_t>(f.onboardDevices.size(), 125);
        StructureBuilder devices(10, static_cast<std::uint8_t>(4 + 2 * n), handle++);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& d = f.onboardDevices[i];
            // Each device takes two bytes, a type with the enabled flag in bit 7 and a string
            // number. An enabled device of type 3 is stored as 0x83.
            devices.Byte(4 + 2 * i, (d.enabled ? 0x80 : 0x00) | (d.type & 0x7F));
            devices.String(5 + 2 * i, d.description);
        }
        table += devices.Finish();
    }

    AppendMemory(table, handle, f);

    // A bare header of type 127, at which ParseSmbiosTable stops; it has to stay the last
    // structure appended.
    StructureBuilder end(127, 4, handle++);
    table += end.Finish();
    return table;
}

// Fills the 31-byte entry point form that ParseSmbiosEntryPoint recognises by "_SM_". The checksum
// bytes stay 0 until all other fields are set, since each sum covers them.
std::string BuildSmbiosEntryPoint(const SysrootFacts& f, std::uint32_t tableLength) {
    std::string e(31, '\0');
    const auto put = [&](std::size_t off, std::uint64_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            e[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    e.replace(0, 4, "_SM_");
    put(5, 31, 1);
    put(6, f.smbiosMajor, 1);
    put(7, f.smbiosMinor, 1);
    put(8, 0x100, 2); // largest structure
    e.replace(16, 5, "_DMI_");
    put(22, tableLength, 2);
    put(24, 0x000F0000, 4);
    put(28, 0, 2);
    // One decimal digit per half byte, so version 2.6 is stored as 0x26.
    put(30, ((f.smbiosMajor & 0xF) << 4) | (f.smbiosMinor & 0xF), 1);
    const auto checksum = [&](std::size_t from, std::size_t to) {
        std::uint8_t sum = 0;
        for (std::size_t i = from; i < to; ++i) {
            sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(e[i]));
        }
        // The value that brings the byte sum to 0 modulo 256: a sum of 0x3C gives 0xC4, and a sum
        // of 0 gives 0 after the cast.
        return static_cast<std::uint8_t>(0x100 - sum);
    };
    // The inner checksum comes first because the outer one, over all 31 bytes, includes it; in the
    // other order the outer sum would no longer be 0.
    put(21, checksum(16, 31), 1);
    put(4, checksum(0, 31), 1);
    return e;
}

void WriteSysrootFromFacts(const std::string& dir, const SysrootFacts& f) {
    // Counts and mount points are checked before the first write, so input refused here leaves the
    // directory as it was. A failure further down leaves the files written so far.
    if (f.packages < 1 || f.coresPerPackage < 1 || f.threadsPerCore < 1 ||
        f.packages * f.coresPerPackage * f.threadsPerCore > 1024) {
        throw Error(error_kind::kSysroot, "processor counts out of range");
    }
    for (const auto& m : f.mounts) {
        CheckMountPoint(m.mountPoint);
    }
    const std::filesystem::path root(dir);

    const std::pair<const char*, const std::string*> dmi[] = {
        {"bios_vendor", &f.biosVendor},
        {"bios_version", &f.biosVersion},
        {"bios_date", &f.biosDate},
        {"sys_vendor", &f.systemVendor},
        {"product_name", &f.productName},
        {"product_version", &f.productVersion},
        {"product_serial", &f.productSerial},
        {"product_uuid", &f.productUuid},
        {"board_vendor", &f.boardVendor},
        {"board_name", &f.boardName},
        {"board_version", &f.boardVersion},
        {"board_serial", &f.boardSerial},
        {"board_asset_tag", &f.boardAssetTag},
    };
    // The same facts also go into the SMBIOS table below, so both sources describe one machine. An
    // empty value gives a file with just a line end, which ReadDmiId reports as missing.
    for (const auto& [name, value] : dmi) {
        WriteText(root, std::string("sys/class/dmi/id/") + name, OneLine(*value) + "\n");
    }

    const std::string table = BuildSmbiosTable(f);
    WriteText(root, "sys/firmware/dmi/tables/DMI", table);
    WriteText(root, "sys/firmware/dmi/tables/smbios_entry_point",
              BuildSmbiosEntryPoint(f, static_cast<std::uint32_t>(table.size())));

    WriteText(root, "proc/cpuinfo", CpuInfoText(f));
    // The same fallback as in BuildSmbiosTable, so that both places state one maximum clock. The
    // file counts in kHz: 2833 MHz is written as 2833000.
    const std::uint32_t maxMHz = f.maxMHz != 0 ? f.maxMHz : static_cast<std::uint32_t>(f.cpuMHz);
    WriteText(root, "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq",
              std::to_string(std::uint64_t{maxMHz} * 1000) + "\n");
    WriteText(root, "proc/meminfo", MemInfoText(f));

    // Each mount gives one line and a directory for its mount point. Without mounts the file is
    // still written, but empty.
    std::string mounts;
    for (const auto& m : f.mounts) {
        mounts += EscapeMountField(m.device) + " " + EscapeMountField(m.mountPoint) + " " +
                  EscapeMountField(m.fsType) + " rw,relatime 0 0\n";
        std::error_code ec;
        std::filesystem::create_directories(root / m.mountPoint.substr(1), ec);
        if (ec) {
            throw Error(error_kind::kSysroot,
                        "cannot create mount point '" + m.mountPoint + "': " + ec.message());
        }
    }
    WriteText(root, "proc/mounts", mounts);

    WriteText(root, "proc/sys/kernel/osrelease", OneLine(f.kernelRelease) + "\n");
    WriteText(root, "proc/sys/kernel/hostname", OneLine(f.hostname) + "\n");
    // A build of "1" is written as "#1 SMP", the form in which the Linux kernel shows its build
    // version.
    WriteText(root, "proc/sys/kernel/version", "#" + OneLine(f.kernelBuild) + " SMP\n");
    WriteText(root, "etc/os-release",
              "NAME=" + Quote(f.osName) + "\nVERSION_ID=" + Quote(f.osVersionId) +
                  "\nPRETTY_NAME=" + Quote(f.osPrettyName) + "\n");
}

} // namespace qmon::cimv2
