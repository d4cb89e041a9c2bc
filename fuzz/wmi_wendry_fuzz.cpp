// Fuzzes libWendry's calls over class, property and index arguments in both string forms,
// on a board sysroot. Text buffers carry sentinel bytes: a write past the value's
// terminator, or any write by a failing call, is a finding.

#include "platform/cimv2/sysroot.h"
#include "tests/wmi/sysroot_fixture.h"
#include "wmi/Wendry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kClasses[] = {"Win32_BIOS",
                                "Win32_BaseBoard",
                                "Win32_Processor",
                                "Win32_PhysicalMemory",
                                "Win32_OperatingSystem",
                                "Win32_ComputerSystem",
                                "Win32_LogicalDisk",
                                "win32_bios",
                                "Win32_Fan"};
const char* const kProperties[] = {"SMBIOSBIOSVersion",
                                   "BIOSVersion",
                                   "BiosCharacteristics",
                                   "PrimaryBIOS",
                                   "SerialNumber",
                                   "ReleaseDate",
                                   "Product",
                                   "Name",
                                   "NumberOfCores",
                                   "MaxClockSpeed",
                                   "Capacity",
                                   "Speed",
                                   "DeviceLocator",
                                   "TotalPhysicalMemory",
                                   "Size",
                                   "FreeSpace",
                                   "__NAMESPACE",
                                   "Stepping",
                                   "NoSuchProperty"};

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::int32_t Int32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v = (v << 8) | Byte();
        }
        return static_cast<std::int32_t>(v);
    }
    std::string Bytes(std::size_t n) {
        std::string s;
        while (n-- > 0 && pos_ < size_) {
            s.push_back(static_cast<char>(data_[pos_++]));
        }
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A name as a caller would pass it, in its own heap block of exactly its size (one-char
// ANSI names padded to four zero-ended bytes, as the library's README asks).
std::vector<unsigned char> MakeName(Input& in, const char* const* known, std::size_t count,
                                    bool utf16) {
    const std::uint8_t pick = in.Byte();
    std::string text;
    if (pick < 0xC0) {
        text = known[pick % count];
    } else {
        text = in.Bytes(in.Byte() % 90);
        text = text.substr(0, text.find('\0'));
    }
    std::vector<unsigned char> out;
    if (utf16) {
        for (unsigned char c : text) {
            out.push_back(c);
            out.push_back(pick == 0xFF ? c : 0); // sometimes code units above 0xFF
        }
        out.push_back(0);
        out.push_back(0);
        // A code unit with a zero low byte but a non-zero high one ends nothing: keep as is.
    } else {
        out.assign(text.begin(), text.end());
        out.push_back(0);
        if (text.size() == 1) {
            out.resize(4, 0);
        }
    }
    return out;
}

std::int32_t PickIndex(Input& in) {
    const std::uint8_t b = in.Byte();
    return b < 0xF0 ? static_cast<std::int32_t>(b % 20) - 1 : in.Int32();
}

// The form the library takes the call in: UTF-16 when both names have a non-zero first
// byte and a zero second byte.
bool CallIsUtf16(const std::vector<unsigned char>& cls, const std::vector<unsigned char>& prop) {
    const auto utf16 = [](const std::vector<unsigned char>& n) { return n[0] != 0 && n[1] == 0; };
    return utf16(cls) && utf16(prop);
}

constexpr std::size_t kTextSize = 4096;
constexpr unsigned char kSentinel = 0x55;

void CheckText(const std::vector<unsigned char>& buf, std::int32_t result, bool utf16) {
    std::size_t end = 0;
    if (result == 1) {
        if (utf16) {
            while (end + 1 < buf.size() && (buf[end] != 0 || buf[end + 1] != 0)) {
                end += 2;
            }
            end += 2;
        } else {
            while (end < buf.size() && buf[end] != 0) {
                ++end;
            }
            end += 1;
        }
    }
    for (std::size_t i = end; i < buf.size(); ++i) {
        if (buf[i] != kSentinel) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string dir;
    const char* tmp = std::getenv("TMPDIR");
    dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/qmon-wmi-fuzz-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) {
        std::abort();
    }
    qmon::cimv2::WriteSysrootFromFacts(dir, qmon::cimv2::test::BoardFacts());
    qmon::cimv2::SetSysroot(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t op = in.Byte() % 8;
    const bool utf16 = (in.Byte() & 1) != 0;
    const auto cls = MakeName(in, kClasses, std::size(kClasses), utf16);
    const auto prop = MakeName(in, kProperties, std::size(kProperties), utf16);
    const std::int32_t instance = PickIndex(in);
    const std::int32_t element = PickIndex(in);
    const std::uint32_t arraySize = in.Byte() % 24;

    std::vector<unsigned char> text(kTextSize, kSentinel);
    std::vector<std::uint8_t> array(arraySize + 16, kSentinel);
    std::int32_t number = 0;
    std::int16_t shortNumber = 0;
    std::int32_t r = 0;
    switch (op) {
    case 0:
    case 1:
        r = WMIGetString(cls.data(), instance, prop.data(), text.data());
        CheckText(text, r, CallIsUtf16(cls, prop));
        break;
    case 2:
        r = WMIGetArrayString(cls.data(), instance, prop.data(), element, text.data());
        CheckText(text, r, CallIsUtf16(cls, prop));
        break;
    case 3:
        r = WMIGetBool(cls.data(), instance, prop.data(), &number);
        break;
    case 4:
        r = WMIGetShort(cls.data(), instance, prop.data(), &shortNumber);
        break;
    case 5:
        r = WMIGetLong(cls.data(), instance, prop.data(), &number);
        break;
    case 6: {
        r = WMIGetArray(cls.data(), instance, prop.data(), array.data(), arraySize);
        const std::size_t limit = r == 1 ? arraySize : 0;
        for (std::size_t i = limit; i < array.size(); ++i) {
            if (array[i] != kSentinel) {
                __builtin_trap();
            }
        }
        break;
    }
    default:
        // Select a namespace from the same names (server, namespace); later calls use it.
        WMISelectNamespace(cls.data(), prop.data());
        break;
    }
    (void)WendryGetLastError();
    return 0;
}
