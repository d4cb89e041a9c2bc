// Each component library exports its component calls and the attach check, nothing else.

#include "components/component_calls.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Defined global and weak symbols of an ELF64 shared library's dynamic symbol table.
std::set<std::string> DynamicExports(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    std::set<std::string> out;
    // A file shorter than the header cannot be read as one. The failure is recorded and the empty
    // set returned, so the caller's comparison fails as well.
    if (file.size() < sizeof(Elf64_Ehdr)) {
        ADD_FAILURE() << path << " is not an ELF file";
        return out;
    }
    Elf64_Ehdr eh;
    // Headers and symbols are copied out of the byte buffer, which avoids reading them through
    // misaligned pointers.
    std::memcpy(&eh, file.data(), sizeof eh);
    auto section = [&](std::size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, file.data() + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
        return sh;
    };
    for (std::size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = section(i);
        if (sh.sh_type != SHT_DYNSYM) {
            continue;
        }
        // For a symbol table, sh_link holds the index of the string table with its names.
        const Elf64_Shdr strtab = section(sh.sh_link);
        // The bound admits whole entries only, so a partial one at the end is not read.
        for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + sh.sh_offset + off, sizeof sym);
            const int bind = ELF64_ST_BIND(sym.st_info);
            // Undefined entries are imports from other libraries, and local ones cannot be linked
            // against; neither counts as an export.
            if (sym.st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK) &&
                sym.st_name != 0) {
                // st_name is a byte offset into the string table, where the name ends with a zero
                // byte.
                out.insert(file.data() + strtab.sh_offset + sym.st_name);
            }
        }
    }
    return out;
}

TEST(ComponentExports, OnlyTheComponentCallsLeaveEachLibrary) {
    const struct {
        const char* library;
        // The call-list macros expand to quoted names with a comma after each.
        // GetSensorCurrentValues is added by hand because it is optional and not in Senvio's list.
        std::set<std::string> calls;
    } cases[] = {
#define QMON_CALL_NAME(type, name) #name,
        {"Torvel", {QMON_TORVEL_CALLS(QMON_CALL_NAME)}},
        {"Quilm", {QMON_QUILM_CALLS(QMON_CALL_NAME)}},
        {"Senvio", {QMON_SENVIO_CALLS(QMON_CALL_NAME) "GetSensorCurrentValues"}},
        {"Vornix", {QMON_VORNIX_CALLS(QMON_CALL_NAME)}},
        {"clock", {QMON_CLOCK_CALLS(QMON_CALL_NAME)}},
        {"SystemInfoQMON", {QMON_SYSINFO_CALLS(QMON_CALL_NAME)}},
#undef QMON_CALL_NAME
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        std::set<std::string> expected = c.calls;
        expected.insert("QmonComponentAttach");
        std::set<std::string> exported =
            DynamicExports(std::string(QMON_BOARD_COMPONENT_DIR) + "/" + c.library + ".so");
        // Sanitizer builds add their own interceptors; they are not the library's.
        for (auto it = exported.begin(); it != exported.end();) {
            // rfind with position 0 tests only for a leading "__". erase returns the next element,
            // which keeps the iterator valid.
            it = it->rfind("__", 0) == 0 ? exported.erase(it) : std::next(it);
        }
        // Equality works both ways: a missing call fails the test, and so does an additional
        // symbol.
        EXPECT_EQ(exported, expected);
    }
}

} // namespace
