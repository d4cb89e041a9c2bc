/*
 * Packs property values into typed storage and converts them to text or small integers. Integers
 * of each width, Bool included, travel as int64: Narrow first cuts a value down to its type, and a
 * uint64 above the int64 range stays as a negative bit pattern that readers must undo. ChangeType
 * picks ToText or ToInteger by target, and ToInteger sends doubles and parsed text alike through
 * DoubleToInteger, so both round and overflow the same way. Results pass through locals, which
 * leaves the destination untouched on failure.
 */
#include "platform/cimv2/variant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qmon::cimv2 {
namespace {

// Bool counts as an integer because Variant::Integer stores it as an int64 too. A true answer
// means GetInteger will find its alternative, provided the variant is not an array.
bool IsIntegerType(VarType t) {
    switch (t) {
    case VarType::Int16:
    case VarType::Int32:
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::Int64:
    case VarType::UInt64:
    case VarType::Bool:
        return true;
    default:
        return false;
    }
}

// Keeps the low bits and reads them back with the type's sign: 300 as UInt8 gives 44, 40000 as
// Int16 gives -25536. Bool folds any non-zero value to -1, and the 64-bit types pass unchanged.
std::int64_t Narrow(VarType type, std::int64_t v) {
    switch (type) {
    case VarType::Int16:
        return static_cast<std::int16_t>(v);
    case VarType::Int32:
        return static_cast<std::int32_t>(v);
    case VarType::UInt8:
        return static_cast<std::uint8_t>(v);
    case VarType::UInt16:
        return static_cast<std::uint16_t>(v);
    case VarType::UInt32:
        return static_cast<std::uint32_t>(v);
    case VarType::Bool:
        return v != 0 ? -1 : 0;
    default:
        return v;
    }
}

// Rounds half to even, as COM's conversions do.
double RoundHalfEven(double v) {
    const double r = std::nearbyint(v); // default rounding mode is to nearest, ties to even
    return r;
}

// Rounds before testing the range, so 32767.4 still fits Int16 as 32767 while 32767.5 becomes
// 32768 and overflows. The bounds passed in are Int16 or Int32 limits, which a double holds
// exactly.
HRESULT DoubleToInteger(double v, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
    // NaN would slip past both comparisons below, and casting it to an integer is undefined.
    if (!std::isfinite(v)) {
        return kDISP_E_OVERFLOW;
    }
    const double r = RoundHalfEven(v);
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) {
        return kDISP_E_OVERFLOW;
    }
    *out = static_cast<std::int64_t>(r);
    return kS_OK;
}

// Parses numeric text (blanks around it allowed) as a double; false when it is not a number.
bool ParseNumber(const std::u16string& text, double* out) {
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text) {
        if (c > 0x7F) {
            return false;
        }
        narrow.push_back(static_cast<char>(c));
    }
    const auto first = narrow.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return false;
    }
    const auto last = narrow.find_last_not_of(" \t");
    std::string_view s(narrow.data() + first, last - first + 1);
    // from_chars accepts a leading minus but not a plus, so the plus is dropped first.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    // from_chars would also read a word such as "nan", so the first character has to look numeric.
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '-' ||
                       s.front() == '.')) {
        return false;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Text such as "1e999" is a number, only too large. Handing back an infinity makes
    // DoubleToInteger answer overflow where false would mean a type mismatch.
    if (ec == std::errc::result_out_of_range) {
        *out = s.front() == '-' ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    // Parsing must reach the end: "12 apples" stops after 12 and is not a number.
    if (ec != std::errc() || ptr != s.data() + s.size()) {
        return false;
    }
    *out = value;
    return true;
}

// Widens byte by byte, which is right for ASCII alone; the callers pass nothing but formatted
// numbers.
std::u16string Ascii(std::string_view s) {
    return std::u16string(s.begin(), s.end());
}

HRESULT ToInteger(const Variant& src, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
    // An array's Type() is its element type, so without this test an Int32 array would reach
    // GetInteger, which throws for it.
    if (src.IsArray()) {
        return kDISP_E_TYPEMISMATCH;
    }
    const VarType t = src.Type();
    if (t == VarType::Empty) {
        *out = 0;
        return kS_OK;
    }
    if (IsIntegerType(t)) {
        const std::int64_t v = src.GetInteger();
        // Such a value is stored negative: 18446744073709551615 reads as -1 and would otherwise
        // pass the range check below.
        if (t == VarType::UInt64 && v < 0) { // a uint64 above the int64 range
            return kDISP_E_OVERFLOW;
        }
        if (v < lo || v > hi) {
            return kDISP_E_OVERFLOW;
        }
        *out = v;
        return kS_OK;
    }
    if (t == VarType::Double) {
        return DoubleToInteger(src.GetDouble(), lo, hi, out);
    }
    if (t == VarType::String) {
        double v = 0;
        if (!ParseNumber(src.GetString(), &v)) {
            return kDISP_E_TYPEMISMATCH;
        }
        return DoubleToInteger(v, lo, hi, out);
    }
    return kDISP_E_TYPEMISMATCH; // Null
}

HRESULT ToText(const Variant& src, std::u16string* out) {
    if (src.IsArray()) {
        return kDISP_E_TYPEMISMATCH;
    }
    const VarType t = src.Type();
    switch (t) {
    case VarType::Empty:
        out->clear();
        return kS_OK;
    case VarType::String:
        *out = src.GetString();
        return kS_OK;
    case VarType::Double: {
        char buf[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, so 0.1 becomes "0.1", whatever the locale.
        const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, src.GetDouble());
        if (ec != std::errc()) {
            return kDISP_E_OVERFLOW;
        }
        *out = Ascii(std::string_view(buf, ptr - buf));
        return kS_OK;
    }
    default:
        break;
    }
    // Bool prints its stored -1 or 0. UInt64 is cast back to unsigned, so a stored -1 prints as
    // 18446744073709551615.
    if (IsIntegerType(t)) {
        const std::int64_t v = src.GetInteger();
        *out = Ascii(t == VarType::UInt64 ? std::to_string(static_cast<std::uint64_t>(v))
                                          : std::to_string(v));
        return kS_OK;
    }
    return kDISP_E_TYPEMISMATCH; // Null
}

} // namespace

// OfNumbers packs and NumberAt unpacks with this stride, so the sizes must match the widths both
// copy. Bool takes two bytes, like COM's VARIANT_BOOL.
std::size_t ElementSize(VarType type) {
    switch (type) {
    case VarType::UInt8:
        return 1;
    case VarType::Int16:
    case VarType::UInt16:
    case VarType::Bool:
        return 2;
    case VarType::Int32:
    case VarType::UInt32:
        return 4;
    case VarType::Int64:
    case VarType::UInt64:
    case VarType::Double:
        return 8;
    default:
        return 0;
    }
}

SafeArray SafeArray::OfStrings(std::vector<std::u16string> items) {
    SafeArray a;
    a.type_ = VarType::String;
    // The count is taken before the move, which may leave `items` empty.
    a.count_ = static_cast<std::uint32_t>(items.size());
    a.strings_ = std::move(items);
    return a;
}

SafeArray SafeArray::OfNumbers(VarType type, const std::vector<std::int64_t>& values) {
    SafeArray a;
    a.type_ = type;
    a.count_ = static_cast<std::uint32_t>(values.size());
    const std::size_t size = ElementSize(type);
    // Types without an integer packing, Double among them, fall back to Int32. The nested call
    // goes no deeper, because Int32 has a size of 4.
    if (size == 0 || type == VarType::Double) {
        a.type_ = VarType::Int32;
        return OfNumbers(VarType::Int32, values);
    }
    a.bytes_.resize(values.size() * size);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::int64_t v = Narrow(type, values[i]);
        std::uint8_t* at = a.bytes_.data() + i * size;
        switch (size) {
        case 1: {
            const auto x = static_cast<std::uint8_t>(v);
            std::memcpy(at, &x, 1);
            break;
        }
        // UInt16 shares this case with Int16 and Bool: 65535 becomes -1 here, but the two bytes
        // are the same and NumberAt reads them as unsigned again.
        case 2: {
            const auto x = static_cast<std::int16_t>(v);
            std::memcpy(at, &x, 2);
            break;
        }
        case 4: {
            const auto x = static_cast<std::int32_t>(v);
            std::memcpy(at, &x, 4);
            break;
        }
        default:
            std::memcpy(at, &v, 8);
            break;
        }
    }
    return a;
}

// Gives 0 for an index past the end and for a string array, whose element size is 0. Elements are
// copied out with memcpy because the byte buffer holds no typed objects to point at.
std::int64_t SafeArray::NumberAt(std::uint32_t index) const {
    const std::size_t size = ElementSize(type_);
    if (index >= count_ || size == 0 || (index + 1) * size > bytes_.size()) {
        return 0;
    }
    const std::uint8_t* at = bytes_.data() + index * size;
    switch (type_) {
    case VarType::UInt8:
        return *at;
    case VarType::UInt16: {
        std::uint16_t x;
        std::memcpy(&x, at, 2);
        return x;
    }
    case VarType::Int16:
    case VarType::Bool: {
        std::int16_t x;
        std::memcpy(&x, at, 2);
        return x;
    }
    case VarType::UInt32: {
        std::uint32_t x;
        std::memcpy(&x, at, 4);
        return x;
    }
    case VarType::Int32: {
        std::int32_t x;
        std::memcpy(&x, at, 4);
        return x;
    }
    // The 64-bit types end here; a UInt64 above the int64 range comes back negative, just as
    // GetInteger returns it.
    default: {
        std::int64_t x;
        std::memcpy(&x, at, 8);
        return x;
    }
    }
}

// The tag alone tells Null from Empty. Both leave value_ without content, so the typed accessors
// throw for either.
Variant Variant::Null() {
    Variant v;
    v.type_ = VarType::Null;
    return v;
}

Variant Variant::String(std::u16string text) {
    Variant v;
    v.type_ = VarType::String;
    v.value_ = std::move(text);
    return v;
}

Variant Variant::Integer(VarType type, std::int64_t value) {
    Variant v;
    v.type_ = type;
    v.value_ = Narrow(type, value);
    return v;
}

Variant Variant::Int16(std::int16_t value) {
    return Integer(VarType::Int16, value);
}
Variant Variant::Int32(std::int32_t value) {
    return Integer(VarType::Int32, value);
}
Variant Variant::UInt8(std::uint8_t value) {
    return Integer(VarType::UInt8, value);
}
Variant Variant::Bool(bool value) {
    return Integer(VarType::Bool, value ? -1 : 0);
}

Variant Variant::Double(double value) {
    Variant v;
    v.type_ = VarType::Double;
    v.value_ = value;
    return v;
}

Variant Variant::Array(SafeArray array) {
    Variant v;
    // The tag is read before the array is moved away. From then on IsArray, not Type, tells an
    // array from a single value of the same type.
    v.type_ = array.ElementType();
    v.value_ = std::move(array);
    return v;
}

// The result is built in a local before `dst` is assigned, so `dst` may be `src` itself.
HRESULT ChangeType(const Variant& src, VarType to, Variant* dst) {
    if (dst == nullptr) {
        return kE_POINTER;
    }
    switch (to) {
    case VarType::String: {
        std::u16string text;
        const HRESULT hr = ToText(src, &text);
        if (Succeeded(hr)) {
            *dst = Variant::String(std::move(text));
        }
        return hr;
    }
    case VarType::Int16:
    case VarType::Int32: {
        std::int64_t v = 0;
        const HRESULT hr = to == VarType::Int16
                               ? ToInteger(src, std::numeric_limits<std::int16_t>::min(),
                                           std::numeric_limits<std::int16_t>::max(), &v)
                               : ToInteger(src, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max(), &v);
        if (Succeeded(hr)) {
            *dst = Variant::Integer(to, v);
        }
        return hr;
    }
    // Reached even when `src` already has the type asked for: a UInt8 converted to UInt8 is a
    // mismatch, not a copy.
    default:
        return kDISP_E_TYPEMISMATCH;
    }
}

} // namespace qmon::cimv2
