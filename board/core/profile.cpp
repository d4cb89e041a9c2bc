/*
 * Finds the text of a board profile and turns it into a checked Profile. LoadProfileText picks the
 * source: a path, a file in the override directory or the built-in table. ParseProfile then splits
 * the text with KeyValueText and hands it to one reader per group of keys, each filling its part
 * of the same Profile. The readers check ranges and the relations between fields, and the first
 * problem throws, so a caller never sees a half-filled profile. Some later readers use fields set
 * by earlier ones, so their order matters.
 */
#include "board/core/profile.h"

#include "board/core/builtin_profiles.h"
#include "board/core/key_value.h"
#include "platform/atomic_file.h"
#include "platform/error.h"

#include <cstdlib>
#include <sys/stat.h>

namespace qmon::board {
namespace {

[[noreturn]] void Fail(const std::string& text) {
    throw Error(error_kind::kBoardFile, text);
}

// A text field: printable, no control characters, bounded length.
std::string Text(const KeyValueText& kv, const std::string& key, bool required = true,
                 std::size_t max_length = 120) {
    // "Required" means only that the key is present. A key with nothing after the '=' passes and
    // gives an empty string, so callers that need content must test for it.
    if (!kv.Has(key)) {
        if (required) {
            Fail(kv.What() + ": missing key '" + key + "'");
        }
        return {};
    }
    const std::string& v = kv.Get(key);
    if (v.size() > max_length) {
        Fail(kv.What() + ": " + key + " is longer than " + std::to_string(max_length) +
             " characters");
    }
    // The bytes are read as unsigned so that UTF-8 bytes from 0x80 up pass. As signed chars they
    // would be negative and count as below 0x20.
    for (unsigned char c : v) {
        if (c < 0x20 || c == 0x7f) {
            Fail(kv.What() + ": " + key + " holds a control character");
        }
    }
    return v;
}

std::vector<double> NumberList(const KeyValueText& kv, const std::string& key, double min,
                               double max, std::size_t max_count) {
    std::vector<double> out;
    for (const std::string& part : SplitList(kv.Get(key), ',')) {
        out.push_back(ParseNumber(part, min, max, kv.What() + ": " + key));
    }
    // A blank value splits into no parts and is refused here. A caller that needs an exact count
    // passes it as max_count and then has only the shorter lists left to refuse.
    if (out.empty() || out.size() > max_count) {
        Fail(kv.What() + ": " + key + " needs 1.." + std::to_string(max_count) + " values");
    }
    return out;
}

// Collects flags from words separated by spaces: "unlocked ardane" sets two bits. A missing key
// gives 0, as does "none", which adds no bit and clears none. Unknown words are refused, so a
// misspelt flag is not silently lost.
std::uint32_t ProcessorBits(const KeyValueText& kv) {
    std::uint32_t bits = 0;
    const std::string value = kv.GetOr("processor.info", "");
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find(' ', start);
        if (end == std::string::npos) {
            end = value.size();
        }
        const std::string word = value.substr(start, end - start);
        // For the last word this goes past the end of the value, which ends the loop. Two spaces
        // in a row give an empty word, skipped below.
        start = end + 1;
        if (word.empty()) {
            continue;
        }
        if (word == "unconstrained") {
            bits |= kUnconstrainedBit;
        } else if (word == "unlocked") {
            bits |= kUnlockedBit;
        } else if (word == "ardane") {
            bits |= kArdaneBit;
        } else if (word == "bressel") {
            bits |= kBresselBit;
        } else if (word != "none") {
            Fail(kv.What() + ": processor.info: unknown flag '" + word +
                 "' (use unconstrained, unlocked, ardane, bressel or none)");
        }
    }
    return bits;
}

ZoneDefaults Zone(const KeyValueText& kv, const std::string& key, bool offset) {
    const std::vector<double> v = NumberList(kv, key, -128, 127, 3);
    if (v.size() != 3) {
        Fail(kv.What() + ": " + key + " needs three values: low, range, all-on");
    }
    ZoneDefaults z;
    z.low = static_cast<std::int32_t>(v[0]);
    z.range = v[1];
    z.allOn = static_cast<std::int32_t>(v[2]);
    // The values were read as doubles, so a fraction shows up as a difference after the cast: 50.5
    // becomes 50 and is refused. The range may have a fraction.
    if (z.low != v[0] || z.allOn != v[2]) {
        Fail(kv.What() + ": " + key + ": the low and all-on limits are whole degrees");
    }
    // With offset set, the two limits are not absolute temperatures but offsets, where 0 is the
    // highest value allowed.
    if (offset && (z.low > 0 || z.allOn > 0)) {
        Fail(kv.What() + ": " + key + ": offset limits must be at or below 0");
    }
    // For example 50, 20, 75 passes because 70 is not above 75, while 60, 20, 75 fails at 80.
    // Reaching the all-on limit exactly is allowed.
    if (z.low + z.range > z.allOn) {
        Fail(kv.What() + ": " + key + ": low + range must not pass the all-on limit");
    }
    return z;
}

} // namespace

std::uint32_t Profile::TotalMemoryMiB() const {
    std::uint32_t total = 0;
    // ReadMemory takes at most 8 modules of up to 65536 MiB, so a parsed profile's sum is at most
    // 524288 and fits easily.
    for (const MemoryModule& m : modules) {
        total += m.sizeMiB;
    }
    return total;
}

namespace {

// The board: identity, firmware, form factor, monitor chip.
void ReadBoard(const KeyValueText& kv, const std::string& what, Profile& p) {
    p.name = Text(kv, "board.name", true, 32);
    // The same characters that LoadProfileText accepts in a profile name.
    for (char c : p.name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-')) {
            Fail(what + ": board.name may hold only letters, digits, '_' and '-'");
        }
    }
    p.description = Text(kv, "board.description", false);
    p.firmwareVersion = Text(kv, "board.firmware_version", true, 64);
    // Text accepts a present but empty value, so the firmware version needs its own test.
    if (p.firmwareVersion.empty()) {
        Fail(what + ": board.firmware_version is empty");
    }
    p.firmwareVendor = Text(kv, "board.firmware_vendor");
    p.firmwareDate = Text(kv, "board.firmware_date");
    p.boardVendor = Text(kv, "board.vendor");
    p.boardProduct = Text(kv, "board.product");
    p.boardVersion = Text(kv, "board.version", false);
    p.boardSerial = Text(kv, "board.serial", false);
    p.systemVendor = Text(kv, "board.system_vendor", false);
    p.systemProduct = Text(kv, "board.system_product", false);
    p.systemVersion = Text(kv, "board.system_version", false);
    p.systemSerial = Text(kv, "board.system_serial", false);
    const std::string form = kv.Get("board.form_factor");
    if (form == "ATX") {
        p.formFactor = 0;
    } else if (form == "BTX") {
        p.formFactor = 1;
    } else {
        Fail(what + ": board.form_factor must be ATX or BTX, not '" + form + "'");
    }
    const std::string chip = kv.Get("board.monitor_chip");
    if (chip == "STRAYN6E") {
        p.monitorChip = kMonitorChipE;
    } else if (chip == "STRAYN6P") {
        p.monitorChip = kMonitorChipP;
    } else {
        Fail(what + ": board.monitor_chip must be STRAYN6E or STRAYN6P, not '" + chip + "'");
    }
    // An absent key means 0, so profiles need to name the lock only when they set it.
    p.fanLock =
        static_cast<std::int32_t>(kv.Has("board.fan_lock") ? kv.GetInt("board.fan_lock", 0, 1) : 0);
}

// The processor: brand, identity, multiplier, thermal limit, cores, voltage.
void ReadProcessor(const KeyValueText& kv, const std::string& what, Profile& p) {
    p.cpuBrand = Text(kv, "processor.brand");
    p.cpuVendorId = Text(kv, "processor.vendor_id", true, 16);
    p.cpuFamily = static_cast<int>(kv.GetInt("processor.family", 0, 255));
    p.cpuModel = static_cast<int>(kv.GetInt("processor.model", 0, 255));
    p.cpuStepping = static_cast<int>(kv.GetInt("processor.stepping", 0, 15));
    p.processorInfo = ProcessorBits(kv);
    p.multiplier = static_cast<std::uint32_t>(kv.GetInt("processor.multiplier", 2, 60));
    p.multiplierMin = static_cast<std::uint32_t>(kv.GetInt("processor.multiplier_min", 2, 60));
    p.multiplierMax = static_cast<std::uint32_t>(kv.GetInt("processor.multiplier_max", 2, 60));
    // Equal values are allowed, so a processor with a fixed multiplier gives the same number three
    // times.
    if (p.multiplierMin > p.multiplier || p.multiplier > p.multiplierMax) {
        Fail(what + ": processor.multiplier must lie between multiplier_min and multiplier_max");
    }
    p.tControl = static_cast<std::int32_t>(kv.GetInt("processor.tcontrol", 40, 125));
    p.logicalProcessors = static_cast<int>(kv.GetInt("processor.logical_processors", 1, 64));
    p.cores = static_cast<int>(kv.GetInt("processor.cores", 1, 64));
    // cores is at least 1 here, so the remainder is defined. Fewer logical processors than cores
    // fail as well: 2 % 4 leaves 2.
    if (p.logicalProcessors % p.cores != 0) {
        Fail(what + ": processor.logical_processors must be a multiple of processor.cores");
    }
    p.tdpWatts = kv.GetDouble("processor.tdp", 5, 250);
    p.vid = kv.GetDouble("processor.vid", 0.8, 1.6);
    p.l2CacheKiB = static_cast<std::uint32_t>(kv.GetInt("processor.l2_cache", 0, 65536));
    p.socket = Text(kv, "processor.socket", false);
}

// The clock generator: type, mode, base frequencies and burn-in steps.
void ReadClock(const KeyValueText& kv, const std::string& what, Profile& p) {
    p.clockType = static_cast<std::int32_t>(kv.GetInt("clock.type", 0, 1));
    const std::string mode = kv.GetOr("clock.mode", "default");
    if (mode == "default") {
        p.clockMode = 0;
    } else if (mode == "free") {
        p.clockMode = 3;
    } else {
        Fail(what + ": clock.mode must be default or free");
    }
    const std::vector<double> base = NumberList(kv, "clock.base", 10, 1000, 3);
    // NumberList has already refused more than three values, so this catches one or two.
    if (base.size() != 3) {
        Fail(what + ": clock.base needs three frequencies: FSB, PCI Express, PCI");
    }
    p.baseFreq = {base[0], base[1], base[2]};
    // The list is split at single spaces, so "percent 20  10" with two spaces has four parts and
    // is refused by the last branch.
    const std::vector<std::string> fsb = SplitList(kv.Get("clock.fsb_steps"), ' ');
    if (fsb.size() == 3 && fsb[0] == "percent") {
        p.fsbPercent = true;
        p.fsbUpSteps = static_cast<int>(ParseInteger(fsb[1], 0, 30, what + ": clock.fsb_steps"));
        p.fsbDownSteps = static_cast<int>(ParseInteger(fsb[2], 0, 30, what + ": clock.fsb_steps"));
    } else if (fsb.size() == 3 && fsb[0] == "mhz") {
        p.fsbPercent = false;
        p.fsbMinMHz =
            static_cast<std::uint32_t>(ParseInteger(fsb[1], 1, 500, what + ": clock.fsb_steps"));
        p.fsbMaxMHz =
            static_cast<std::uint32_t>(ParseInteger(fsb[2], 1, 501, what + ": clock.fsb_steps"));
        // The lower end belongs to the range and the upper end does not: with "mhz 200 267" a base
        // of 266.67 passes and a base of 267 fails.
        if (p.fsbMaxMHz <= p.fsbMinMHz || base[0] < p.fsbMinMHz || base[0] >= p.fsbMaxMHz) {
            Fail(what + ": clock.fsb_steps: the MHz range must contain the base FSB");
        }
    } else {
        Fail(what + ": clock.fsb_steps must be 'percent UP DOWN' or 'mhz MIN MAX'");
    }
    p.pcieSteps = NumberList(kv, "clock.pcie_steps", 10, 1000, 26);
    p.pciSteps = NumberList(kv, "clock.pci_steps", 10, 1000, 26);
    // Has comes first because GetBool throws for a missing key; an absent key reads as false.
    p.pciFollowsPcie = kv.Has("clock.pci_follows_pcie") && kv.GetBool("clock.pci_follows_pcie");
    // Steps are paired by their index in the two lists, so the lists must be equally long.
    if (p.pciFollowsPcie && p.pciSteps.size() != p.pcieSteps.size()) {
        Fail(what + ": clock.pci_steps must pair with clock.pcie_steps when pci_follows_pcie");
    }
    // The comparison is exact, with no tolerance. A base of 33.33 and a first step of 33.333 do
    // not match, so the same number must be written in both places.
    if (p.pcieSteps.front() != base[1] || p.pciSteps.front() != base[2]) {
        Fail(what + ": the first PCI Express and PCI steps must be the base frequencies");
    }
    p.usesFsbOverrideKr2 = kv.Has("clock.fsb_override_kr2") && kv.GetBool("clock.fsb_override_kr2");
}

// The memory: type, frequencies, timings and modules.
void ReadMemory(const KeyValueText& kv, const std::string& what, Profile& p) {
    p.memoryType = Text(kv, "memory.type", true, 8);
    // Fractions are dropped, so 666.67 is stored as 666. The default frequency below is read as a
    // whole number and has to equal one of these stored values.
    for (double f : NumberList(kv, "memory.frequencies", 100, 2000, 8)) {
        p.memoryFrequencies.push_back(static_cast<std::uint32_t>(f));
    }
    p.memoryDefaultFrequency =
        static_cast<std::uint32_t>(kv.GetInt("memory.default_frequency", 100, 2000));
    bool found = false;
    for (std::uint32_t f : p.memoryFrequencies) {
        found = found || f == p.memoryDefaultFrequency;
    }
    if (!found) {
        Fail(what + ": memory.default_frequency is not one of memory.frequencies");
    }
    const std::vector<double> t = NumberList(kv, "memory.timings", 2, 18, 4);
    if (t.size() != 4) {
        Fail(what + ": memory.timings needs tCL, tRCD, tRP and tRAS");
    }
    for (int i = 0; i < 4; ++i) {
        p.timings[static_cast<std::size_t>(i)] = static_cast<int>(t[static_cast<std::size_t>(i)]);
    }
    // NumberList has already held all four values to 2..18, so only the tighter limits are tested
    // here. Timings of 5, 5, 5, 15 pass; a tCL of 2 or a tRAS of 3 does not.
    if (p.timings[0] < 3 || p.timings[0] > 6 || p.timings[1] > 6 || p.timings[2] > 6 ||
        p.timings[3] < 4) {
        Fail(what + ": memory.timings: tCL 3..6, tRCD and tRP 2..6, tRAS 4..18");
    }
    // Numbers may be skipped, and present modules are appended one after another. With only
    // module0 and module2 given, module2 ends up at index 1, so an index is not a module number.
    for (int i = 0; i < 8; ++i) {
        const std::string key = "memory.module" + std::to_string(i);
        if (!kv.Has(key)) {
            continue;
        }
        const std::vector<std::string> f = SplitList(Text(kv, key, true, 200), '|');
        // Fields may be blank but their separators must stay: "A | B | | | | 1024" still has six
        // parts. The order must match the members of MemoryModule, which is filled by position.
        if (f.size() != 6) {
            Fail(what + ": " + key + " needs 'locator | bank | maker | part | serial | MiB'");
        }
        MemoryModule m{
            f[0], f[1],
            f[2], f[3],
            f[4], static_cast<std::uint32_t>(ParseInteger(f[5], 0, 65536, what + ": " + key))};
        p.modules.push_back(m);
    }
    // A single module may have size 0; only a total of 0 is refused.
    if (p.TotalMemoryMiB() == 0) {
        Fail(what + ": at least one memory.moduleN with a size is required");
    }
}

// The sensors: temperatures, fans with their outputs, voltages.
void ReadSensors(const KeyValueText& kv, const std::string& what, Profile& p) {
    for (double id : NumberList(kv, "sensors.temperatures", 0, 1000, 8)) {
        p.temps.push_back(static_cast<std::int32_t>(id));
    }
    for (const std::string& entry : SplitList(kv.Get("sensors.fans"), ',')) {
        const std::size_t colon = entry.find(':');
        if (colon == std::string::npos) {
            Fail(what + ": sensors.fans entries are 'identifier:max-rpm'");
        }
        FanSpec f;
        f.id = static_cast<std::int32_t>(
            ParseInteger(entry.substr(0, colon), 0, 1000, what + ": sensors.fans"));
        f.maxRpm = ParseNumber(entry.substr(colon + 1), 100, 12000, what + ": sensors.fans");
        // The output follows from the fan's identifier. Fans 15 and 16 share output 2, and fans
        // without an output get -1, which must not be used as an index.
        switch (f.id) {
        case 10:
            f.output = 0;
            break;
        case 11:
            f.output = 1;
            break;
        case 15:
        case 16:
            f.output = 2;
            break;
        default:
            f.output = -1;
            break;
        }
        p.fans.push_back(f);
    }
    if (p.fans.empty() || p.fans.size() > 8) {
        Fail(what + ": sensors.fans needs 1..8 fans");
    }
    // Without this key the outputs keep the zones that Profile starts with.
    if (kv.Has("sensors.fan_zones")) {
        const std::vector<double> zones = NumberList(kv, "sensors.fan_zones", 0, 3, 3);
        if (zones.size() != p.outputZones.size()) {
            Fail(what + ": sensors.fan_zones needs one zone (0..3) per fan-controller output");
        }
        for (std::size_t i = 0; i < zones.size(); ++i) {
            p.outputZones[i] = static_cast<std::int32_t>(zones[i]);
            // The cast drops a fraction, so 1.5 is stored as 1, differs from the value read and is
            // refused.
            if (p.outputZones[i] != zones[i]) {
                Fail(what + ": sensors.fan_zones holds whole zone numbers");
            }
        }
    }
    for (const std::string& entry : SplitList(kv.Get("sensors.voltages"), ',')) {
        // The last colon separates the number, so a name may itself contain colons. A colon at
        // position 0 would mean an empty name.
        const std::size_t colon = entry.rfind(':');
        if (colon == std::string::npos || colon == 0) {
            Fail(what + ": sensors.voltages entries are 'name:nominal'");
        }
        p.volts.push_back({entry.substr(0, colon), ParseNumber(entry.substr(colon + 1), 0.5, 15,
                                                               what + ": sensors.voltages")});
    }
    // The processor's core voltage is its VID, whatever nominal the list gives.
    for (VoltSpec& v : p.volts) {
        // Needs p.vid, so ReadProcessor must have run. The list must still give Vccp a number
        // within 0.5..15, although that number is replaced.
        if (v.name == "Vccp") {
            v.nominal = p.vid;
        }
    }
    if (p.volts.size() > 16) {
        Fail(what + ": sensors.voltages holds more than 16 entries");
    }
}

// The thermal model: ambient temperature and the three zones.
void ReadThermal(const KeyValueText& kv, Profile& p) {
    p.ambient = kv.GetDouble("thermal.ambient", 0, 50);
    // Only the processor zone can be in offset form; the other two are always checked as plain
    // temperatures.
    p.zones[0] = Zone(kv, "thermal.zone_processor", p.CpuTempIsOffset());
    p.zones[1] = Zone(kv, "thermal.zone_2", false);
    p.zones[2] = Zone(kv, "thermal.zone_3", false);
}

} // namespace

Profile ParseProfile(std::string_view text, const std::string& what) {
    const KeyValueText kv = KeyValueText::Parse(text, what);
    Profile p;
    // ReadSensors uses the voltage set by ReadProcessor, and ReadThermal asks the filled profile
    // whether the processor temperature is an offset. Keep both after ReadProcessor, with
    // ReadThermal last.
    ReadBoard(kv, what, p);
    ReadProcessor(kv, what, p);
    ReadClock(kv, what, p);
    ReadMemory(kv, what, p);
    ReadSensors(kv, what, p);
    ReadThermal(kv, p);
    return p;
}

std::string LoadProfileText(const std::string& name_or_path) {
    // A slash or a ".profile" ending marks a path, so "my.profile" is read from the current
    // directory. The size test asks for at least one character before the ending; ".profile" alone
    // is treated as a name and refused for its dot.
    const bool is_path = name_or_path.find('/') != std::string::npos ||
                         (name_or_path.size() > 8 &&
                          name_or_path.compare(name_or_path.size() - 8, 8, ".profile") == 0);
    if (is_path) {
        return platform::ReadWholeFile(name_or_path);
    }
    // With no dots or slashes in the name, the path built below names a file directly in the
    // override directory.
    for (char c : name_or_path) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-')) {
            Fail("invalid profile name '" + name_or_path + "'");
        }
    }
    // A file found here wins over a built-in profile of the same name. An unset or empty variable,
    // or a directory without that file, falls through to the built-in table.
    if (const char* dir = std::getenv("QMON_BOARD_PROFILES"); dir != nullptr && *dir != '\0') {
        const std::string path = std::string(dir) + "/" + name_or_path + ".profile";
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            return platform::ReadWholeFile(path);
        }
    }
    const std::string_view builtin = BuiltinProfileText(name_or_path);
    // An empty text is how BuiltinProfileText reports an unknown name. The error then lists the
    // known names, with the default one first.
    if (builtin.empty()) {
        std::string known;
        for (const std::string& n : BuiltinProfileNames()) {
            known += (known.empty() ? "" : ", ") + n;
        }
        Fail("unknown board profile '" + name_or_path + "' (known: " + known + ")");
    }
    return std::string(builtin);
}

} // namespace qmon::board

namespace qmon::board {

const std::vector<std::string>& BuiltinProfileNames() {
    static const std::vector<std::string> names = [] {
        // The default name goes in first and is skipped in the loop, so it appears once; the
        // others keep the order of the table. The list is built on the first call, and later calls
        // return the same object.
        std::vector<std::string> out{kDefaultProfileName};
        for (unsigned i = 0; i < kBuiltinProfileCount; ++i) {
            if (kBuiltinProfiles[i].name != kDefaultProfileName) {
                out.emplace_back(kBuiltinProfiles[i].name);
            }
        }
        return out;
    }();
    return names;
}

std::string_view BuiltinProfileText(std::string_view name) {
    // Names are compared exactly, including case. A table entry with an empty text would look like
    // an unknown name to LoadProfileText.
    for (unsigned i = 0; i < kBuiltinProfileCount; ++i) {
        if (kBuiltinProfiles[i].name == name) {
            return kBuiltinProfiles[i].text;
        }
    }
    return {};
}

} // namespace qmon::board
