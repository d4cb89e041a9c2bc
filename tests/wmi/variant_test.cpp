/*
 * Runs ChangeType over a table of source values and target types, then checks the memory layout of
 * SafeArray. One parameterized test body serves every row: it compares the result code first, then
 * either the untouched destination after a failure or the converted type and value after a
 * success. The rows fix the rules for rounding, range, booleans, and null against empty. The array
 * test covers packed numeric data and the separate access path for strings.
 */
#include "platform/cimv2/variant.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qmon::cimv2 {
namespace {

struct ConversionCase {
    const char* name;
    Variant source;
    VarType to;
    HRESULT expected;
    std::u16string text; // for String results
    std::int64_t number; // for integer results
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangeTypeTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ChangeTypeTest, ConvertsAsTheStandardConversionDoes) {
    const ConversionCase& c = GetParam();
    // A known starting value lets the failure branch tell an untouched destination from one that
    // was cleared or partly written.
    Variant out = Variant::Int32(12345);
    const HRESULT hr = ChangeType(c.source, c.to, &out);
    ASSERT_EQ(hr, c.expected);
    if (Failed(hr)) {
        EXPECT_EQ(out.GetInteger(), 12345) << "destination changed by a failed conversion";
        return;
    }
    // A wrong type must stop the test here, because the getter below is chosen by the requested
    // type.
    ASSERT_EQ(out.Type(), c.to);
    if (c.to == VarType::String) {
        EXPECT_EQ(out.GetString(), c.text);
    } else {
        EXPECT_EQ(out.GetInteger(), c.number);
    }
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2. The text 2147483648
// is one above the largest Int32, so it overflows rather than mismatches. True is -1, as a number
// and as text. Null converts to neither text nor number, while an empty variant gives empty text
// or 0; empty text, in contrast, is no number. An array is refused even when it has a single
// element of the target type.
INSTANTIATE_TEST_SUITE_P(
    Table, ChangeTypeTest,
    ::testing::Values(
        ConversionCase{"DecimalTextToLong", Variant::String(u"42"), VarType::Int32, kS_OK, {}, 42},
        ConversionCase{"BlanksAndSign", Variant::String(u" -7 "), VarType::Int16, kS_OK, {}, -7},
        ConversionCase{
            "HalfRoundsToEvenDown", Variant::String(u"2.5"), VarType::Int32, kS_OK, {}, 2},
        ConversionCase{"HalfRoundsToEvenUp", Variant::String(u"3.5"), VarType::Int32, kS_OK, {}, 4},
        ConversionCase{"WordsAreNoNumber",
                       Variant::String(u"abc"),
                       VarType::Int32,
                       kDISP_E_TYPEMISMATCH,
                       {},
                       0},
        ConversionCase{"EmptyTextIsNoNumber",
                       Variant::String(u""),
                       VarType::Int16,
                       kDISP_E_TYPEMISMATCH,
                       {},
                       0},
        ConversionCase{"Uint64TextOverflowsLong",
                       Variant::String(u"2147483648"),
                       VarType::Int32,
                       kDISP_E_OVERFLOW,
                       {},
                       0},
        ConversionCase{
            "LongOverflowsShort", Variant::Int32(70000), VarType::Int16, kDISP_E_OVERFLOW, {}, 0},
        ConversionCase{"TrueToShort", Variant::Bool(true), VarType::Int16, kS_OK, {}, -1},
        ConversionCase{"TrueToText", Variant::Bool(true), VarType::String, kS_OK, u"-1", 0},
        ConversionCase{"FalseToText", Variant::Bool(false), VarType::String, kS_OK, u"0", 0},
        ConversionCase{"ByteToText", Variant::UInt8(200), VarType::String, kS_OK, u"200", 0},
        ConversionCase{"NegativeToText", Variant::Int32(-12), VarType::String, kS_OK, u"-12", 0},
        ConversionCase{"FractionToText", Variant::Double(2.5), VarType::String, kS_OK, u"2.5", 0},
        ConversionCase{"FractionToLong", Variant::Double(-1.5), VarType::Int32, kS_OK, {}, -2},
        ConversionCase{"NullToText", Variant::Null(), VarType::String, kDISP_E_TYPEMISMATCH, {}, 0},
        ConversionCase{"NullToShort", Variant::Null(), VarType::Int16, kDISP_E_TYPEMISMATCH, {}, 0},
        ConversionCase{"EmptyToText", Variant(), VarType::String, kS_OK, u"", 0},
        ConversionCase{"EmptyToLong", Variant(), VarType::Int32, kS_OK, {}, 0},
        ConversionCase{"ArrayToText",
                       Variant::Array(SafeArray::OfStrings({u"a"})),
                       VarType::String,
                       kDISP_E_TYPEMISMATCH,
                       {},
                       0},
        ConversionCase{"ArrayToLong",
                       Variant::Array(SafeArray::OfNumbers(VarType::Int32, {1})),
                       VarType::Int32,
                       kDISP_E_TYPEMISMATCH,
                       {},
                       0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SafeArrayTest, NumericElementsArePackedInNativeOrder) {
    const SafeArray a = SafeArray::OfNumbers(VarType::Int32, {7, -1, 300});
    ASSERT_EQ(a.Count(), 3u);
    // Three 4-byte elements without padding make 12 bytes, so the memcpy below reads exactly the
    // whole array.
    ASSERT_EQ(a.DataSize(), 12u);
    std::int32_t values[3];
    std::memcpy(values, a.Data(), sizeof values);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(values[2], 300);
    EXPECT_EQ(a.NumberAt(2), 300);

    const SafeArray bytes = SafeArray::OfNumbers(VarType::UInt8, {1, 2, 255});
    EXPECT_EQ(bytes.DataSize(), 3u);
    EXPECT_EQ(bytes.Data()[2], 255);

    const SafeArray strings = SafeArray::OfStrings({u"x", u"y"});
    // Strings have no flat block of elements: Data() is null and StringAt is the way to reach
    // them.
    EXPECT_EQ(strings.Data(), nullptr);
    EXPECT_EQ(strings.StringAt(1), u"y");
}

} // namespace
} // namespace qmon::cimv2
