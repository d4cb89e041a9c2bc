// The built libWendry.so as a native caller sees it: loaded with dlopen, its exports, and
// the example program.

#include "sysroot_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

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

TEST_F(LibraryTest, AnswersThroughTheLoadedLibraryAcrossReloads) {
    using GetString = std::int32_t (*)(const void*, std::int32_t, const void*, void*);
    using GetArray =
        std::int32_t (*)(const void*, std::int32_t, const void*, std::uint8_t*, std::uint32_t);
    using LastError = std::uint32_t (*)();
    for (int load = 0; load < 2; ++load) {
        void* lib = dlopen(WENDRY_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto getString = reinterpret_cast<GetString>(dlsym(lib, "WMIGetString"));
        auto getArray = reinterpret_cast<GetArray>(dlsym(lib, "WMIGetArray"));
        auto lastError = reinterpret_cast<LastError>(dlsym(lib, "WendryGetLastError"));
        ASSERT_TRUE(getString && getArray && lastError);

        char text[128] = {};
        ASSERT_EQ(getString("Win32_BIOS", 1, "SMBIOSBIOSVersion", text), 1);
        EXPECT_STREQ(text, qmon::cimv2::test::BoardFacts().biosVersion.c_str());
        const char16_t cls[] = u"Win32_BaseBoard";
        const char16_t prop[] = u"Product";
        char16_t wide[64] = {};
        ASSERT_EQ(getString(cls, 1, prop, wide), 1);
        EXPECT_EQ(std::u16string(wide), u"KR77220W");
        std::uint8_t bytes[4];
        EXPECT_EQ(getArray("Win32_BIOS", 1, "BiosCharacteristics", bytes, sizeof bytes), 0);
        EXPECT_EQ(lastError(), 1168u);
        EXPECT_EQ(dlclose(lib), 0);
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
