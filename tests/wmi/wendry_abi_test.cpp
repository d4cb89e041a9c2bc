// The built libWendry.so as a native caller sees it: loaded with dlopen, its exports, its
// life across close and reopen and at process exit, and the example program.

#include "sysroot_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("QMON_SYSROOT", qmon::cimv2::test::FixtureSysroot().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("QMON_SYSROOT"); }
};

TEST_F(LibraryTest, ExportsExactlyTheCallsAndHidesTheProvider) {
    void* lib = dlopen(WENDRY_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name :
         {"WMISelectNamespace", "WMIGetString", "WMIGetBool", "WMIGetShort", "WMIGetLong",
          "WMIGetArray", "WMIGetArrayString", "WendryGetLastError"}) {
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    }
    // A provider function (qmon::cimv2::CreateLocator) stays inside the library.
    EXPECT_EQ(dlsym(lib, "_ZN4qmon5cimv213CreateLocatorEPSt10unique_ptrINS0_7LocatorESt14default_"
                         "deleteIS2_EE"),
              nullptr);
    EXPECT_EQ(dlclose(lib), 0);
}

// The calls of a loaded library, looked up with dlsym.
struct Calls {
    using Select = std::int32_t (*)(const void*, const void*);
    using GetString = std::int32_t (*)(const void*, std::int32_t, const void*, void*);
    using GetArray = std::int32_t (*)(const void*, std::int32_t, const void*, std::uint8_t*,
                                      std::uint32_t);
    using LastError = std::uint32_t (*)();

    explicit Calls(void* lib)
        : select(reinterpret_cast<Select>(dlsym(lib, "WMISelectNamespace"))),
          getString(reinterpret_cast<GetString>(dlsym(lib, "WMIGetString"))),
          getArray(reinterpret_cast<GetArray>(dlsym(lib, "WMIGetArray"))),
          lastError(reinterpret_cast<LastError>(dlsym(lib, "WendryGetLastError"))) {}
    bool Complete() const { return select && getString && getArray && lastError; }

    std::string Namespace() const {
        char text[128] = {};
        return getString("Win32_BIOS", 1, "__NAMESPACE", text) == 1 ? text : "<failed>";
    }

    Select select;
    GetString getString;
    GetArray getArray;
    LastError lastError;
};

// Whether the loaded object behind `handle` carries the "never unload" flag.
bool MarkedResident(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return false;
    }
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_FLAGS_1) {
            return (d->d_un.d_val & DF_1_NODELETE) != 0;
        }
    }
    return false;
}

TEST_F(LibraryTest, AnswersThroughTheLoadedLibrary) {
    void* lib = dlopen(WENDRY_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const Calls calls(lib);
    ASSERT_TRUE(calls.Complete());

    char text[128] = {};
    ASSERT_EQ(calls.getString("Win32_BIOS", 1, "SMBIOSBIOSVersion", text), 1);
    EXPECT_STREQ(text, qmon::cimv2::test::BoardFacts().biosVersion.c_str());
    const char16_t cls[] = u"Win32_BaseBoard";
    const char16_t prop[] = u"Product";
    char16_t wide[64] = {};
    ASSERT_EQ(calls.getString(cls, 1, prop, wide), 1);
    EXPECT_EQ(std::u16string(wide), u"KR77220W");

    // A 32-bit array, one byte per element.
    std::vector<std::uint8_t> bytes(16, 0x55);
    ASSERT_EQ(calls.getArray("Win32_BIOS", 1, "BiosCharacteristics", bytes.data(), 16), 1);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{7, 11, 12, 15, 32, 33, 0x55, 0x55, 0x55, 0x55, 0x55,
                                                0x55, 0x55, 0x55, 0x55, 0x55}));
    EXPECT_EQ(calls.getArray("Win32_BIOS", 1, "BiosCharacteristics", bytes.data(), 4), 0);
    EXPECT_EQ(calls.lastError(), 1168u);
    EXPECT_EQ(dlclose(lib), 0);
}

// The library stays loaded once loaded: closing it does not unmap it, so a thread that
// still runs (or is ending) never runs code that is gone. Opening it again gives the same
// library with its state: each thread keeps its record, and a new thread gets a fresh one.
TEST_F(LibraryTest, StaysResidentAcrossReloadsWithEachThreadsOwnState) {
    void* lib = dlopen(WENDRY_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    EXPECT_TRUE(MarkedResident(lib));
    const Calls first(lib);
    ASSERT_TRUE(first.Complete());
    ASSERT_EQ(first.select(".", "root\\cimv2"), 1);
    char text[128];
    ASSERT_EQ(first.getString("Win32_BIOS", 2, "Name", text), 0);
    ASSERT_EQ(first.lastError(), 1168u);
    ASSERT_EQ(dlclose(lib), 0);

    void* stillLoaded = dlopen(WENDRY_SO_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(stillLoaded, nullptr) << "closing unloaded the library";
    EXPECT_EQ(dlclose(stillLoaded), 0);

    void* again = dlopen(WENDRY_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(again, nullptr) << dlerror();
    const Calls second(again);
    ASSERT_TRUE(second.Complete());
    EXPECT_EQ(second.getString, first.getString) << "the same mapping";
    // This thread's record went through the close: its connection and last error.
    EXPECT_EQ(second.lastError(), 1168u);
    EXPECT_EQ(second.Namespace(), "root\\cimv2");
    // A thread started now has a record of its own, fresh: no last error yet, and the
    // default connection.
    std::uint32_t newThreadError = 0xFFFFFFFF;
    std::string newThreadNamespace;
    std::thread([&] {
        newThreadError = second.lastError();
        newThreadNamespace = second.Namespace();
    }).join();
    EXPECT_EQ(newThreadError, 0u);
    EXPECT_EQ(newThreadNamespace, "ROOT\\CIMV2");
    EXPECT_EQ(dlclose(again), 0);
}

// A C caller returns from main while eight threads are inside calls (exit_race.c), many
// times over. Each run must end normally after its threads called all through the exit
// work; a freed class table or record fails a check there or crashes the run.
TEST_F(LibraryTest, ThreadsKeepCallingWhileTheCallerExits) {
    // A plain build notices a freed record only when its memory has changed by the time a
    // thread reads it; AddressSanitizer reports every such read, and runs slower.
    constexpr int kRuns = kAddressSanitizer ? 80 : 200;
    const std::string command = std::string(WENDRY_EXIT_RACE_PATH) + " 2>&1";
    for (int run = 0; run < kRuns; ++run) {
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buf[256];
        while (std::fgets(buf, sizeof buf, pipe) != nullptr) {
            output += buf;
        }
        const int status = ::pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "run " << run << ": "
            << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                    : "exit status " + std::to_string(WEXITSTATUS(status)))
            << "\n"
            << output;
        ASSERT_NE(output.find("exit work saw "), std::string::npos) << output;
    }
}

TEST_F(LibraryTest, ExampleProgramPrintsFirmwareBoardAndMemory) {
    const std::string command = std::string(WENDRY_EXAMPLE_PATH) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) {
        output += buf;
    }
    EXPECT_EQ(::pclose(pipe), 0) << output;
    EXPECT_NE(output.find("KR77220W.73K.0123.2006.0815.1200"), std::string::npos) << output;
    EXPECT_NE(output.find("Orvane Corp."), std::string::npos) << output;
    EXPECT_NE(output.find("DIMM 1       1073741824 bytes, 667 MHz"), std::string::npos) << output;
    EXPECT_NE(output.find("DIMM 2       2147483648 bytes, 667 MHz"), std::string::npos) << output;
    EXPECT_EQ(output.find("DIMM 3"), std::string::npos) << "an empty slot is no module";
}

} // namespace
