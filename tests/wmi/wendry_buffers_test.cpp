// Buffers surrounded by sentinel bytes: no call writes past its value's terminator, or
// anything at all when it fails, in either string form and for every getter.

#include "wendry_helpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace qmon::wendry {
namespace {

using test::AnsiName;
using test::Utf16Name;
using test::WendryFixture;

constexpr unsigned char kSentinel = 0x55;
constexpr std::size_t kGuard = 64;

// A heap block of `size` bytes with sentinel guards on both sides.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size) : bytes_(size + 2 * kGuard, kSentinel), size_(size) {}
    unsigned char* get() { return bytes_.data() + kGuard; }
    // The bytes changed, as [first, last) offsets from the start of the user area; the
    // guard before it must be untouched.
    std::size_t ChangedEnd() const {
        std::size_t end = 0;
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            if (bytes_[i] != kSentinel) {
                end = i + 1;
            }
        }
        return end <= kGuard ? 0 : end - kGuard;
    }
    bool FrontGuardIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i) {
            if (bytes_[i] != kSentinel) {
                return false;
            }
        }
        return true;
    }
    std::size_t Size() const { return size_; }

private:
    std::vector<unsigned char> bytes_;
    std::size_t size_;
};

struct Names {
    std::string cls;
    std::string property;
};

// Properties whose text is known, plus failing and edge names.
const std::vector<Names> kTextNames = {
    {"Win32_BIOS", "SMBIOSBIOSVersion"},  {"Win32_BIOS", "ReleaseDate"},
    {"Win32_BaseBoard", "Product"},       {"Win32_Processor", "Name"},
    {"Win32_Processor", "NumberOfCores"}, {"Win32_PhysicalMemory", "Capacity"},
    {"Win32_OperatingSystem", "Caption"}, {"Win32_BIOS", "SerialNumber"},
    {"Win32_BIOS", "NoSuchProperty"},     {std::string(65, 'L'), "Name"},
    {"Win32_BIOS", std::string(66, 'L')}, {std::string(200, 'L'), std::string(200, 'P')},
};

// Calls `call(cls, prop, out)` with names in the given form on a guarded text buffer and
// checks that the bytes written end with the terminator and nothing else changed.
template <typename Call> void CheckTextCall(bool utf16, const Names& n, Call call) {
    GuardedBuffer out(1024);
    std::int32_t result = 0;
    if (utf16) {
        const Utf16Name cls(n.cls);
        const Utf16Name prop(n.property);
        result = call(cls.get(), prop.get(), out.get());
    } else {
        const AnsiName cls(n.cls);
        const AnsiName prop(n.property);
        result = call(cls.get(), prop.get(), out.get());
    }
    EXPECT_TRUE(out.FrontGuardIntact());
    const std::string where =
        (utf16 ? "UTF-16 " : "ANSI ") + n.cls.substr(0, 20) + "." + n.property.substr(0, 20);
    if (result == 0) {
        EXPECT_EQ(out.ChangedEnd(), 0u) << where << ": a failing call wrote";
        return;
    }
    // The value's length: up to its terminator.
    std::size_t length = 0;
    if (utf16) {
        length = 2 * (test::Utf16At(out.get()).size() + 1);
    } else {
        length = std::strlen(reinterpret_cast<const char*>(out.get())) + 1;
    }
    EXPECT_LE(out.ChangedEnd(), length) << where << ": bytes past the terminator changed";
    EXPECT_GT(length, utf16 ? 2u : 1u) << where;
}

TEST_F(WendryFixture, TextGettersWriteNothingPastTheTerminator) {
    for (bool utf16 : {false, true}) {
        for (const auto& n : kTextNames) {
            CheckTextCall(utf16, n, [](const void* c, const void* p, void* out) {
                return WMIGetString(c, 1, p, out);
            });
        }
        for (std::int32_t element : {1, 2, 3, 0, -1}) {
            CheckTextCall(utf16, {"Win32_BIOS", "BIOSVersion"},
                          [&](const void* c, const void* p, void* out) {
                              return WMIGetArrayString(c, 1, p, element, out);
                          });
        }
        CheckTextCall(utf16, {"Win32_BIOS", "BiosCharacteristics"},
                      [](const void* c, const void* p, void* out) {
                          return WMIGetArrayString(c, 1, p, 1, out);
                      });
    }
}

TEST_F(WendryFixture, NumberGettersWriteOnlyTheirOwnSize) {
    const std::vector<Names> names = {
        {"Win32_BIOS", "PrimaryBIOS"},        {"Win32_PhysicalMemory", "Speed"},
        {"Win32_Processor", "MaxClockSpeed"}, {"Win32_PhysicalMemory", "Capacity"},
        {"Win32_BIOS", "SerialNumber"},       {"Win32_BIOS", "BiosCharacteristics"},
        {std::string(66, 'L'), "Name"},
    };
    for (bool utf16 : {false, true}) {
        for (const auto& n : names) {
            const AnsiName ac(n.cls), ap(n.property);
            const Utf16Name uc(n.cls), up(n.property);
            const void* c = utf16 ? uc.get() : ac.get();
            const void* p = utf16 ? up.get() : ap.get();
            GuardedBuffer b(4), s(2), l(4);
            std::int32_t r = WMIGetBool(c, 1, p, reinterpret_cast<std::int32_t*>(b.get()));
            EXPECT_LE(b.ChangedEnd(), r ? 4u : 0u);
            r = WMIGetShort(c, 1, p, reinterpret_cast<std::int16_t*>(s.get()));
            EXPECT_LE(s.ChangedEnd(), r ? 2u : 0u);
            r = WMIGetLong(c, 1, p, reinterpret_cast<std::int32_t*>(l.get()));
            EXPECT_LE(l.ChangedEnd(), r ? 4u : 0u);
            EXPECT_TRUE(b.FrontGuardIntact() && s.FrontGuardIntact() && l.FrontGuardIntact());
        }
    }
}

TEST_F(WendryFixture, ArrayGetterCopiesAtMostTheElementCount) {
    for (bool utf16 : {false, true}) {
        const AnsiName ac("Win32_BIOS"), ap("BiosCharacteristics");
        const Utf16Name uc("Win32_BIOS"), up("BiosCharacteristics");
        const void* c = utf16 ? uc.get() : ac.get();
        const void* p = utf16 ? up.get() : ap.get();
        for (std::uint32_t size : {0u, 1u, 4u, 5u, 6u, 7u, 64u}) {
            GuardedBuffer out(size);
            const std::int32_t r = WMIGetArray(c, 1, p, out.get(), size);
            EXPECT_EQ(r, size >= 6 ? 1 : 0) << size;
            EXPECT_LE(out.ChangedEnd(), r ? 6u : 0u) << size;
            EXPECT_TRUE(out.FrontGuardIntact());
        }
    }
}

} // namespace
} // namespace qmon::wendry
