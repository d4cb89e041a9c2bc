#pragma once
// Helpers for calling libWendry as a native caller would: names in exact-size heap blocks
// (so AddressSanitizer sees any read past them) and the provider's sysroot and seams.

#include "platform/cimv2/sysroot.h"
#include "platform/cimv2/test_seam.h"
#include "platform/cimv2/utf.h"
#include "wmi/Wendry.h"
#include "wmi/thread_record.h"

#include "sysroot_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace qmon::wendry::test {

// An ANSI name in a block of exactly its length plus the terminator.
class AnsiName {
public:
    explicit AnsiName(const std::string& text) : bytes_(new char[text.size() + 1]) {
        std::memcpy(bytes_.get(), text.c_str(), text.size() + 1);
    }
    const void* get() const { return bytes_.get(); }

private:
    std::unique_ptr<char[]> bytes_;
};

// A UTF-16 name in a block of exactly its code units plus the terminator.
class Utf16Name {
public:
    explicit Utf16Name(const std::string& ascii) : Utf16Name(cimv2::Utf8ToUtf16(ascii)) {}
    explicit Utf16Name(const std::u16string& text) : units_(new char16_t[text.size() + 1]) {
        std::memcpy(units_.get(), text.c_str(), 2 * (text.size() + 1));
    }
    const void* get() const { return units_.get(); }

private:
    std::unique_ptr<char16_t[]> units_;
};

inline std::u16string Utf16At(const void* buffer) {
    std::u16string out;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    for (std::size_t i = 0;; i += 2) {
        char16_t unit;
        std::memcpy(&unit, bytes + i, 2);
        if (unit == 0) {
            return out;
        }
        out.push_back(unit);
    }
}

// The path of the calling thread's last connection attempt (empty without a record).
inline std::u16string LastConnectPath() {
    const RecordLookup lookup = CurrentRecord();
    return lookup.record ? lookup.record->locator->LastConnectPath() : std::u16string();
}

// Points the provider at a fresh board sysroot and clears the seams for each test.
class WendryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        cimv2::SetSysroot(cimv2::test::FixtureSysroot());
        cimv2::testing::ClearInjectedFailures();
        WMISelectNamespace("", ""); // every test starts on the default connection
    }
    void TearDown() override {
        cimv2::testing::ClearInjectedFailures();
        cimv2::SetSysroot("");
    }
};

} // namespace qmon::wendry::test
