#pragma once
// The value of a property: a tagged variant in the manner of COM's VARIANT, with
// one-dimensional arrays, and the standard conversions to text and to 16- and 32-bit
// integers.

#include "platform/cimv2/hresult.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qmon::cimv2 {

// Type tags; the numbers are those COM callers know.
enum class VarType : std::uint16_t {
    Empty = 0,
    Null = 1,
    Int16 = 2,
    Int32 = 3,
    Double = 5,
    String = 8,
    Bool = 11,
    UInt8 = 17,
    UInt16 = 18,
    UInt32 = 19,
    Int64 = 20,
    UInt64 = 21,
};

// Bytes one element of a numeric array takes; 0 for types that are not numeric.
std::size_t ElementSize(VarType type);

// A one-dimensional array of strings or of one numeric type. Numeric elements are stored
// packed in native byte order, so Data() is the array's data as a caller sees it.
class SafeArray {
public:
    static SafeArray OfStrings(std::vector<std::u16string> items);
    // `type` is a numeric type (Int16, Int32, Bool, UInt8, ...); values are narrowed to it
    // (Bool stores -1 for any non-zero value).
    static SafeArray OfNumbers(VarType type, const std::vector<std::int64_t>& values);

    VarType ElementType() const { return type_; }
    std::uint32_t Dimensions() const { return 1; }
    std::uint32_t Count() const { return count_; }
    // Packed element bytes (Count() * ElementSize()); null for a string array.
    const std::uint8_t* Data() const { return bytes_.empty() ? nullptr : bytes_.data(); }
    std::size_t DataSize() const { return bytes_.size(); }
    // Element `index` (0-based, < Count()) of a string array.
    const std::u16string& StringAt(std::uint32_t index) const { return strings_.at(index); }
    // Element `index` (0-based, < Count()) of a numeric array, widened.
    std::int64_t NumberAt(std::uint32_t index) const;

private:
    VarType type_ = VarType::Empty;
    std::uint32_t count_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::u16string> strings_;
};

class Variant {
public:
    Variant() = default; // Empty

    static Variant Null();
    static Variant String(std::u16string text);
    static Variant Int16(std::int16_t v);
    static Variant Int32(std::int32_t v);
    static Variant UInt8(std::uint8_t v);
    static Variant Bool(bool v);
    static Variant Double(double v);
    static Variant Integer(VarType type, std::int64_t v); // any integer type, narrowed
    static Variant Array(SafeArray array);

    VarType Type() const { return type_; }
    bool IsArray() const { return std::holds_alternative<SafeArray>(value_); }
    bool IsNull() const { return !IsArray() && type_ == VarType::Null; }

    // Accessors; each requires the matching type.
    const std::u16string& GetString() const { return std::get<std::u16string>(value_); }
    std::int64_t GetInteger() const { return std::get<std::int64_t>(value_); } // integers, Bool
    double GetDouble() const { return std::get<double>(value_); }
    const SafeArray& GetArray() const { return std::get<SafeArray>(value_); }

private:
    VarType type_ = VarType::Empty; // for arrays: the element type
    std::variant<std::monostate, std::int64_t, double, std::u16string, SafeArray> value_;
};

// The standard conversion of `src` to `to` (String, Int16 or Int32), with no flags:
// numbers become decimal text, booleans "-1"/"0"; numeric text and numbers become integers
// rounded half to even; Empty becomes "" or 0. Null and arrays do not convert
// (kDISP_E_TYPEMISMATCH), nor does text that is not a number; values out of range give
// kDISP_E_OVERFLOW. `dst` is set only on success.
HRESULT ChangeType(const Variant& src, VarType to, Variant* dst);

} // namespace qmon::cimv2
