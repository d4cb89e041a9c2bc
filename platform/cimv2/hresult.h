#pragma once
// Result codes of the COM-like layer. Values are those WMI callers know, so that a caller
// passing one on (as libWendry does with its last error) reports the familiar number.

#include <cstdint>

namespace qmon::cimv2 {

using HRESULT = std::int32_t;

constexpr HRESULT MakeHresult(std::uint32_t bits) {
    return static_cast<HRESULT>(bits);
}

inline constexpr HRESULT kS_OK = 0;
inline constexpr HRESULT kS_FALSE = 1; // success with less than asked (WBEM_S_FALSE)

inline constexpr HRESULT kE_FAIL = MakeHresult(0x80004005);
inline constexpr HRESULT kE_POINTER = MakeHresult(0x80004003);
inline constexpr HRESULT kE_INVALIDARG = MakeHresult(0x80070057);
inline constexpr HRESULT kE_OUTOFMEMORY = MakeHresult(0x8007000E);

// Thread and process set-up.
inline constexpr HRESULT kRPC_E_CHANGED_MODE = MakeHresult(0x80010106);
inline constexpr HRESULT kRPC_E_TOO_LATE = MakeHresult(0x80010119);
inline constexpr HRESULT kCO_E_NOTINITIALIZED = MakeHresult(0x800401F0);
// The server named in a connection path cannot be reached.
inline constexpr HRESULT kRPC_S_SERVER_UNAVAILABLE = MakeHresult(0x800706BA);

// WMI results.
inline constexpr HRESULT kWBEM_E_FAILED = MakeHresult(0x80041001);
inline constexpr HRESULT kWBEM_E_NOT_FOUND = MakeHresult(0x80041002);
inline constexpr HRESULT kWBEM_E_INVALID_PARAMETER = MakeHresult(0x80041008);
inline constexpr HRESULT kWBEM_E_INVALID_NAMESPACE = MakeHresult(0x8004100E);
inline constexpr HRESULT kWBEM_E_INVALID_CLASS = MakeHresult(0x80041010);
inline constexpr HRESULT kWBEM_E_INVALID_QUERY = MakeHresult(0x80041017);
inline constexpr HRESULT kWBEM_E_INVALID_QUERY_TYPE = MakeHresult(0x80041018);

// Variant conversions.
inline constexpr HRESULT kDISP_E_TYPEMISMATCH = MakeHresult(0x80020005);
inline constexpr HRESULT kDISP_E_OVERFLOW = MakeHresult(0x8002000A);

constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
constexpr bool Failed(HRESULT hr) {
    return hr < 0;
}

} // namespace qmon::cimv2
