// Buffers surrounded by sentinel bytes: no call writes past its value's terminator, or
// anything at all when it fails, in either string form and for every getter.

#include "wmi/array_bytes.h"
#include "wmi/string_mode.h"

#include "wendry_helpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace qmon::wendry {
namespace {

using test::AnsiName;
using test::Utf16Name;
using test::WendryFixture;

// A write that happens to store this same value cannot be seen, so the checks compare mostly with
// upper bounds.
constexpr unsigned char kSentinel = 0x55;
// Overruns are noticed only within this many bytes. A multiple of the integer sizes also keeps the
// user area aligned for the pointer casts in the number tests.
constexpr std::size_t kGuard = 64;

// A heap block of `size` bytes with sentinel guards on both sides.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size) : bytes_(size + 2 * kGuard, kSentinel), size_(size) {}
    unsigned char* get() { return bytes_.data() + kGuard; }
    // The bytes changed, as [first, last) offsets from the start of the user area; the
    // guard before it must be untouched.
    std::size_t ChangedEnd() const {
        // The scan runs over both guards and keeps the last changed position. With size 4 and all
        // four bytes written, the last index is 67, end is 68 and the result is 4. An overrun into
        // the rear guard gives a result above the size.
        std::size_t end = 0;
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            if (bytes_[i] != kSentinel) {
                end = i + 1;
            }
        }
        // A change in the front guard alone also gives 0, which is why callers check
        // FrontGuardIntact as well.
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
    // Room for the longest text in either form: 255 units and a terminator take 512 bytes in
    // UTF-16.
    GuardedBuffer out(1024);
    std::int32_t result = 0;
    if (utf16) {
        // The name objects own the memory behind get(), so they must live until the call returns.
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
    // Success is not required here, because the lists mix good and bad names; the result only
    // selects which rule on written bytes applies.
    if (result == 0) {
        EXPECT_EQ(out.ChangedEnd(), 0u) << where << ": a failing call wrote";
        return;
    }
    // The value's length: up to its terminator.
    std::size_t length = 0;
    if (utf16) {
        // Lengths are in bytes and include the terminator: KR77220W takes 2 * (8 + 1) = 18 bytes
        // here and 9 in the ANSI branch.
        length = 2 * (test::Utf16At(out.get()).size() + 1);
    } else {
        length = std::strlen(reinterpret_cast<const char*>(out.get())) + 1;
    }
    EXPECT_LE(out.ChangedEnd(), length) << where << ": bytes past the terminator changed";
    // A bare terminator counts 2 or 1 bytes, so a successful call must have delivered at least one
    // character.
    EXPECT_GT(length, utf16 ? 2u : 1u) << where;
}

TEST_F(WendryFixture, TextGettersWriteNothingPastTheTerminator) {
    for (bool utf16 : {false, true}) {
        for (const auto& n : kTextNames) {
            CheckTextCall(utf16, n, [](const void* c, const void* p, void* out) {
                return WMIGetString(c, 1, p, out);
            });
        }
        // Zero and negative element numbers are tried too; whichever of these fail must leave the
        // buffer alone.
        for (std::int32_t element : {1, 2, 3, 0, -1}) {
            CheckTextCall(utf16, {"Win32_BIOS", "BIOSVersion"},
                          [&](const void* c, const void* p, void* out) {
                              return WMIGetArrayString(c, 1, p, element, out);
                          });
        }
        // A numeric array read through the string getter: whether it succeeds or not, the same
        // write rules hold.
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
            // Both forms are built up front because c and p below point into them for the rest of
            // the pass.
            const AnsiName ac(n.cls), ap(n.property);
            const Utf16Name uc(n.cls), up(n.property);
            const void* c = utf16 ? uc.get() : ac.get();
            const void* p = utf16 ? up.get() : ap.get();
            // Each user area is exactly as large as the result type, so one byte too many lands in
            // the rear guard and raises ChangedEnd.
            GuardedBuffer b(4), s(2), l(4);
            std::int32_t r = WMIGetBool(c, 1, p, reinterpret_cast<std::int32_t*>(b.get()));
            // For a failed call the bound of 0 demands an untouched buffer; for a successful one
            // fewer than 4 changed bytes are accepted, since a value byte may equal the sentinel.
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
        // The sizes surround the element count of six. With size 0 the pointer is still valid, as
        // it refers to the start of the rear guard.
        for (std::uint32_t size : {0u, 1u, 4u, 5u, 6u, 7u, 64u}) {
            GuardedBuffer out(size);
            const std::int32_t r = WMIGetArray(c, 1, p, out.get(), size);
            // There is no partial copy: a buffer of 5 fails and stays untouched, while 6, 7 and 64
            // succeed and change at most the first six bytes.
            EXPECT_EQ(r, size >= 6 ? 1 : 0) << size;
            EXPECT_LE(out.ChangedEnd(), r ? 6u : 0u) << size;
            EXPECT_TRUE(out.FrontGuardIntact());
        }
    }
}

TEST_F(WendryFixture, LongTextIsCutToTheDocumentedMaximum) {
    cimv2::SysrootFacts facts = cimv2::test::BoardFacts();
    std::string caption;
    // The running number makes the text differ along its length, so a cut at the wrong place or a
    // shifted copy would not compare equal.
    while (caption.size() < 400) {
        caption += "Distribution " + std::to_string(caption.size()) + " ";
    }
    facts.osPrettyName = caption;
    // The directory is removed when root is destroyed, so root must outlive the queries below.
    const cimv2::test::TempSysroot root(facts);
    cimv2::SetSysroot(root.Dir());
    // The caption is plain ASCII, so cutting bytes here equals cutting characters or UTF-16 units.
    const std::string expected = caption.substr(0, kMaxTextLength);

    // Sized for exactly the longest result, so that a terminator placed after an uncut character
    // would show up in the rear guard.
    GuardedBuffer ansi(kMaxTextLength + 1);
    ASSERT_EQ(WMIGetString("Win32_OperatingSystem", 1, "Caption", ansi.get()), 1);
    EXPECT_EQ(reinterpret_cast<const char*>(ansi.get()), expected);
    EXPECT_EQ(ansi.ChangedEnd(), kMaxTextLength + 1) << "255 characters and the terminator";
    EXPECT_TRUE(ansi.FrontGuardIntact());

    const Utf16Name cls("Win32_OperatingSystem");
    const Utf16Name prop("Caption");
    GuardedBuffer wide(2 * (kMaxTextLength + 1));
    ASSERT_EQ(WMIGetString(cls.get(), 1, prop.get(), wide.get()), 1);
    EXPECT_EQ(test::Utf16At(wide.get()), cimv2::Utf8ToUtf16(expected));
    EXPECT_LE(wide.ChangedEnd(), 2 * (kMaxTextLength + 1));
    EXPECT_TRUE(wide.FrontGuardIntact());
}

TEST(WriteTextTest, CutsAtTheMaximumWithoutSplittingASurrogatePair) {
    std::vector<unsigned char> out(1024, kSentinel);
    const std::u16string exact(kMaxTextLength, u'a');
    // WriteText returns the bytes written with the terminator: 256 for ANSI and 512 for UTF-16,
    // the same for a text at the limit and for one a unit longer.
    EXPECT_EQ(WriteText(out.data(), exact, StringMode::Ansi), kMaxTextLength + 1);
    EXPECT_EQ(WriteText(out.data(), exact + u"b", StringMode::Ansi), kMaxTextLength + 1);
    EXPECT_EQ(out[kMaxTextLength - 1], 'a');
    EXPECT_EQ(out[kMaxTextLength], 0);
    EXPECT_EQ(WriteText(out.data(), exact + u"b", StringMode::Utf16), 2 * (kMaxTextLength + 1));

    // A pair whose high half is the 255th unit: both halves go.
    std::u16string pair(kMaxTextLength - 1, u'a');
    // This character takes two UTF-16 units, so the text has 254 + 2 = 256 units, one above the
    // limit.
    pair += u"\U0001F600";
    // Clears the earlier output, so the text read back below can only come from this call.
    std::fill(out.begin(), out.end(), kSentinel);
    // Dropping the whole pair leaves 254 units and the terminator, 255 units or 510 bytes; a plain
    // cut at 255 would keep a lone high surrogate.
    EXPECT_EQ(WriteText(out.data(), pair, StringMode::Utf16), 2 * kMaxTextLength);
    EXPECT_EQ(test::Utf16At(out.data()), std::u16string(kMaxTextLength - 1, u'a'));
    // A pair that fits whole stays.
    pair = std::u16string(kMaxTextLength - 2, u'a') + u"\U0001F600";
    // 253 + 2 units is exactly the limit of 255, so nothing is cut.
    EXPECT_EQ(WriteText(out.data(), pair, StringMode::Utf16), 2 * (kMaxTextLength + 1));
    EXPECT_EQ(test::Utf16At(out.data()), pair);
}

// WMIGetArray's conversion for arrays of every element width.
struct ArrayCase {
    const char* name;
    cimv2::SafeArray array;
    // Counted in bytes, which is also the number of elements that fit, since each element is
    // stored as one byte whatever its width in the array.
    std::uint32_t bufferSize;
    StoreResult expected;
    std::vector<std::uint8_t> bytes; // written when Stored
};

std::vector<ArrayCase> ArrayCases() {
    using cimv2::SafeArray;
    using cimv2::VarType;
    const std::pair<const char*, VarType> widths[] = {
        {"UInt8", VarType::UInt8},   {"Int16", VarType::Int16},   {"UInt16", VarType::UInt16},
        {"Int32", VarType::Int32},   {"UInt32", VarType::UInt32}, {"Int64", VarType::Int64},
        {"UInt64", VarType::UInt64},
    };
    std::vector<ArrayCase> cases;
    for (const auto& [name, type] : widths) {
        // 255 is the largest value a byte can hold, and the four values need four bytes in every
        // width.
        const SafeArray values = SafeArray::OfNumbers(type, {7, 11, 255, 0});
        cases.push_back({name, values, 4, StoreResult::Stored, {7, 11, 255, 0}});
        cases.push_back({name, values, 64, StoreResult::Stored, {7, 11, 255, 0}});
        // One byte short gives NotFound, not a shortened copy.
        cases.push_back({name, values, 3, StoreResult::NotFound, {}});
        // A UInt8 element cannot hold 256 or -1, so the range failures make sense only for the
        // wider types.
        if (type != VarType::UInt8) {
            // The 7 would fit and 256 is the first value that does not. Putting the good element
            // first shows that the values must be checked before any byte is stored.
            cases.push_back(
                {name, SafeArray::OfNumbers(type, {7, 256}), 8, StoreResult::ConversionFailed, {}});
            cases.push_back(
                {name, SafeArray::OfNumbers(type, {7, -1}), 8, StoreResult::ConversionFailed, {}});
        }
    }
    cases.push_back(
        {"BoolFalse", SafeArray::OfNumbers(VarType::Bool, {0, 0}), 2, StoreResult::Stored, {0, 0}});
    // True is held as -1, outside the range of a byte, although false converts to 0.
    cases.push_back({"BoolTrueIsMinusOne",
                     SafeArray::OfNumbers(VarType::Bool, {0, 1}),
                     2,
                     StoreResult::ConversionFailed,
                     {}});
    // No elements need no room, so even a buffer of size 0 is enough.
    cases.push_back(
        {"Empty", SafeArray::OfNumbers(VarType::Int32, {}), 0, StoreResult::Stored, {}});
    // Eight bytes would hold two elements, so the type is what fails here, not the size.
    cases.push_back(
        {"Strings", SafeArray::OfStrings({u"a", u"b"}), 8, StoreResult::TypeMismatch, {}});
    return cases;
}

TEST(ArrayBytesTest, OneBytePerElementOfEveryWidth) {
    for (const ArrayCase& c : ArrayCases()) {
        // The same name appears in several cases, so the buffer size is added to tell them apart
        // in a failure message.
        SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(c.bufferSize));
        GuardedBuffer out(c.bufferSize);
        EXPECT_EQ(StoreArrayBytes(c.array, out.get(), c.bufferSize), c.expected);
        EXPECT_TRUE(out.FrontGuardIntact());
        if (c.expected != StoreResult::Stored) {
            EXPECT_EQ(out.ChangedEnd(), 0u) << "a failing conversion wrote";
            continue;
        }
        EXPECT_EQ(std::vector<std::uint8_t>(out.get(), out.get() + c.bytes.size()), c.bytes);
        // With the 64-byte buffer this shows that the space after the last element is left as it
        // was.
        EXPECT_LE(out.ChangedEnd(), c.bytes.size());
    }
}

} // namespace
} // namespace qmon::wendry
