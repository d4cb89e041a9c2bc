/*
 * Collects system facts into map_, which leads from a category name to a list of instances, each
 * an ordered list of key and text pairs. The constructor does all the collecting: it walks the
 * server's tree first, then appends rows built from WMI queries to four of the categories. That
 * order matters because the getters read the first instance by position, which is the server's own
 * whenever it reported one. Server text with non-ASCII bytes is replaced by kUnknownValue, while
 * WMI text is stored without that check.
 */
#include "sysinfo/sys_info.h"

#include "platform/error.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace qmon::sysinfo {
namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool IsAscii(const std::string& text) {
    for (const char c : text) {
        // Plain char may be signed, and a byte such as 0xC3 would then be negative and pass for
        // ASCII without the cast.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// A fraction in its shortest form of at most 12 significant digits, with a decimal point.
std::string FractionText(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.12g", value);
    std::string text = buffer;
    // The letters cover exponents ("1e+20") as well as "nan" and "inf", which must not gain a
    // suffix; only a bare "3" becomes "3.0".
    if (text.find_first_of(".en") == std::string::npos) {
        text += ".0";
    }
    return text;
}

bool IsPlain(const ServerValue& value) {
    return !std::holds_alternative<ServerObject*>(value);
}

// Needs a value that passed IsPlain: for an object the final std::get throws
// std::bad_variant_access.
std::string PlainText(const ServerValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*integer);
    }
    return FractionText(std::get<double>(value));
}

// "Stepping" is stored as an integer: a fraction is truncated, numeric text is read as a
// number; text that is not a number is kept as it is.
std::string SteppingText(const ServerValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*integer);
    }
    if (const auto* fraction = std::get_if<double>(&value)) {
        // The bound lies just under the int64 maximum of about 9.22e18, which keeps the cast
        // defined. 3.9 gives "3" and -3.9 gives "-3".
        if (std::isfinite(*fraction) && std::fabs(*fraction) < 9.2e18) {
            return std::to_string(static_cast<std::int64_t>(std::trunc(*fraction)));
        }
        return FractionText(*fraction);
    }
    const std::string text = Trim(std::get<std::string>(value));
    double number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole trimmed text has to be a number: " 7.8 " gives "7", while "B2" is returned as it
    // came, outer spaces included. "nan" and "inf" do parse but fail the bound, so they stay text
    // too.
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size() &&
        std::fabs(number) < 9.2e18) {
        return std::to_string(static_cast<std::int64_t>(std::trunc(number)));
    }
    return std::get<std::string>(value);
}

std::string AsciiOrUnknown(std::string text) {
    return IsAscii(text) ? std::move(text) : std::string(kUnknownValue);
}

std::string WmiText(const WmiItem& item, const std::string& name) {
    const auto it = item.find(name);
    if (it == item.end()) {
        return "";
    }
    if (const auto* text = std::get_if<std::string>(&it->second)) {
        return *text;
    }
    return std::to_string(std::get<std::int64_t>(it->second));
}

// Gives nullopt for a missing property, a negative integer, or text that is not wholly an unsigned
// number within 64 bits, such as "-1" or "8 GB". Text has to be accepted because WMI hands 64-bit
// integers over as strings.
std::optional<std::uint64_t> WmiUnsigned(const WmiItem& item, const std::string& name) {
    const auto it = item.find(name);
    if (it == item.end()) {
        return std::nullopt;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&it->second)) {
        return *integer < 0 ? std::nullopt : std::optional<std::uint64_t>(*integer);
    }
    const std::string text = Trim(std::get<std::string>(it->second));
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The values of the last item, property by property (a property null in the last item keeps
// an earlier item's value).
std::map<std::string, std::string> LastValues(const std::vector<WmiItem>& items,
                                              const std::vector<std::string>& names) {
    std::map<std::string, std::string> values;
    for (const WmiItem& item : items) {
        for (const std::string& name : names) {
            // If the first processor has ExtClock 100 and the second lacks it, 100 stays. A name
            // found in no item stays out of the map, and the callers' values[...] then yields an
            // empty string.
            if (item.count(name)) {
                values[name] = WmiText(item, name);
            }
        }
    }
    return values;
}

} // namespace

// Scans backwards: everything up to the last digit is taken as the unit, then digits and dots are
// taken until another character stops the scan. "Some CPU 3.20GHz" gives "3.20GHz". Text without a
// digit is never stopped and comes back whole, trimmed.
std::string ParseCpuSpeedStr(const std::string& family) {
    std::size_t begin = family.size();
    bool digit_seen = false;
    while (begin > 0) {
        const char c = family[begin - 1];
        const bool is_digit = c >= '0' && c <= '9';
        if (is_digit) {
            digit_seen = true;
        } else if (digit_seen && c != '.') {
            break;
        }
        --begin;
    }
    return Trim(family.substr(begin));
}

// Reorders the leading yyyymmdd by position, so "20070412000000.000000+000" becomes "04/12/2007".
// Anything under 8 characters, including the empty text of a missing date, is returned unchanged.
std::string FormatWmiReleaseDate(const std::string& wmi_date) {
    if (wmi_date.size() < 8) {
        return wmi_date;
    }
    return wmi_date.substr(4, 2) + "/" + wmi_date.substr(6, 2) + "/" + wmi_date.substr(0, 4);
}

SysInfo::SysInfo(ServerObject& server_root, WmiSource& wmi) {
    InitSysInfoDict(server_root, wmi);
}

void SysInfo::InitSysInfoDict(ServerObject& root, WmiSource& wmi) {
    // 1. An extreme-edition processor is one whose category answers "Processor L3 Cache".
    bool extreme_edition = false;
    // ChildValue throws for a name it does not know, so here an exception is simply the answer
    // "no". A missing "Processor" is swallowed as well and is reported by the check of required
    // categories further down.
    try {
        const ServerValue processor = root.ChildValue("Processor");
        if (const auto* object = std::get_if<ServerObject*>(&processor); object && *object) {
            (*object)->ChildValue("Processor L3 Cache");
            extreme_edition = true;
        }
    } catch (const std::exception&) {
        extreme_edition = false;
    }

    // 2-4. The server's categories and the plain top-level values as "System".
    Instance system_pairs;
    for (const std::string& name : root.ChildNames()) {
        const ServerValue value = root.ChildValue(name);
        if (IsPlain(value)) {
            system_pairs.emplace_back(name, name == "System Memory"
                                                ? std::string(kSystemMemoryPlaceholder)
                                                : AsciiOrUnknown(PlainText(value)));
            continue;
        }
        ServerObject* category = std::get<ServerObject*>(value);
        if (category == nullptr) {
            throw Error(error_kind::kInternal,
                        "The system-information server gave no object for \"" + name + "\"");
        }
        std::vector<Instance>& instances = map_[name];
        instances.clear();
        // A count of 0 still leaves the category in map_ with an empty list, so it passes the
        // required check and a WMI row can become its first instance.
        const std::int32_t count = category->InstancesCount();
        for (std::int32_t i = 0; i < count; ++i) {
            Instance instance;
            for (const std::string& key : category->ChildNames()) {
                const ServerValue item = category->ChildValue(key);
                if (!IsPlain(item)) {
                    continue;
                }
                std::string text;
                if (key == "Stepping") {
                    text = SteppingText(item);
                } else if (extreme_edition && key == "Processor Family") {
                    text = std::string(EXTREME_EDITION_PROCESSOR_BRAND_STRING) +
                           ParseCpuSpeedStr(PlainText(item));
                } else {
                    text = PlainText(item);
                }
                instance.emplace_back(key, AsciiOrUnknown(std::move(text)));
            }
            // "Processor" keeps its first instance only.
            if (name != "Processor" || i == 0) {
                instances.push_back(std::move(instance));
                // ChildValue reads the current instance, so the category must be moved on before
                // the next round. Of three instances, the move follows the first and second but
                // not the last. A dropped "Processor" instance skips the move too.
                if (i != count - 1) {
                    category->SetCurrentInstance(category->NextInstance());
                }
            }
        }
    }
    map_["System"] = {std::move(system_pairs)};

    // Checked before the WMI step, whose map_[...] would otherwise create a missing category
    // silently and hide that the server never reported it.
    for (const char* required : {"Baseboard", "BIOS", "Processor", "Memory"}) {
        if (!map_.count(required)) {
            throw Error(error_kind::kInternal,
                        std::string("The system-information server reports no \"") + required +
                            "\" category");
        }
    }

    // 5. WMI.
    AddWmiInstances(wmi);
}

void SysInfo::AddWmiInstances(WmiSource& wmi) {
    wmi.Connect();

    {
        auto values = LastValues(wmi.ExecQuery("SELECT * FROM Win32_BaseBoard"),
                                 {"Manufacturer", "Product", "Version"});
        // The order of the pairs counts: GetBoardAAStr takes the third one, which is "Version"
        // here when this row is the first instance.
        map_["Baseboard"].push_back({{"Manufacturer", values["Manufacturer"]},
                                     {"Product", values["Product"]},
                                     {"Version", values["Version"]}});
    }
    {
        auto values = LastValues(wmi.ExecQuery("SELECT * FROM Win32_BIOS"),
                                 {"SMBIOSBIOSVersion", "ReleaseDate"});
        map_["BIOS"].push_back({{"Version", values["SMBIOSBIOSVersion"]},
                                {"Release Date", FormatWmiReleaseDate(values["ReleaseDate"])}});
    }
    {
        auto values = LastValues(wmi.ExecQuery("SELECT * FROM Win32_Processor"),
                                 {"Name", "ExtClock", "Stepping", "L2CacheSize"});
        // All processors collapse into one row. "Bus Speed" has to stay second, where
        // GetExtClockSpeedStr and GetProcIdentifierStr look.
        map_["Processor"].push_back({{"Processor Family", values["Name"]},
                                     {"Bus Speed", values["ExtClock"]},
                                     {"Stepping", values["Stepping"]},
                                     {"Processor L2 Cache Size", values["L2CacheSize"]}});
    }
    for (const WmiItem& item : wmi.ExecQuery("SELECT * FROM Win32_PhysicalMemory")) {
        // A module whose capacity is unknown counts as 0 MB, so the total stays a number.
        const std::uint64_t capacity = WmiUnsigned(item, "Capacity").value_or(0);
        std::string type = WmiText(item, "MemoryType");
        if (type == "0") {
            type = "Other";
        }
        // Capacity is in bytes and the division drops any remainder: 8589934592 / 1048576 gives
        // "8192".
        map_["Memory"].push_back({{"Device Location", WmiText(item, "DeviceLocator")},
                                  {"Bank Location", WmiText(item, "BankLabel")},
                                  {"Size", std::to_string(capacity / 1048576)},
                                  {"Current Speed", WmiText(item, "Speed")},
                                  {"Type", type}});
    }
}

// Picks the third pair by position without looking at its key. The size checks run first, so a
// short or empty instance gives an empty string.
std::string SysInfo::GetBoardAAStr() const {
    const auto it = map_.find("Baseboard");
    if (it == map_.end() || it->second.empty() || it->second.front().size() < 3) {
        return "";
    }
    return it->second.front()[2].second;
}

std::string SysInfo::GetExtClockSpeedStr() const {
    const auto it = map_.find("Processor");
    if (it == map_.end() || it->second.empty() || it->second.front().size() < 2) {
        return "";
    }
    return it->second.front()[1].second;
}

// Joins the first two values of the first instance, for example "Some CPU - 100". A missing pair
// counts as empty text, so an instance without pairs still gives " - ".
std::string SysInfo::GetProcIdentifierStr() const {
    const auto it = map_.find("Processor");
    if (it == map_.end() || it->second.empty()) {
        return "";
    }
    const Instance& first = it->second.front();
    const std::string family = first.size() > 0 ? Trim(first[0].second) : "";
    const std::string speed = first.size() > 1 ? Trim(first[1].second) : "";
    return family + " - " + speed;
}

} // namespace qmon::sysinfo
