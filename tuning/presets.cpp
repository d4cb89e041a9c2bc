/*
 * Applies a stored preset to the burn-in and cooling objects, and stores their current settings as
 * a preset. Loading merges the preset files into Config, turns the section chosen by PresetNumber
 * into a burn-in plan and a cooling plan, and only then applies them, putting the earlier settings
 * back on failure. Saving runs the other way: it reads the live settings into a PresetFile and
 * writes that out in one go. The value readers depend on both Config and PresetNumber, so a preset
 * must be loaded before SetBurnInToPresets, SetCoolingToPresets or SetLimitedCoolingPresets is
 * used.
 */
#include "tuning/presets.h"

#include "cooling/cooling_constants.h"
#include "engine/cmos.h"
#include "engine/qmon_engine.h"
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/log_file.h"
#include "tuning/default_temps.h"
#include "tuning/preset_numbers.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace qmon::tuning {

using cooling::Number;

namespace {

constexpr const char* kWriteError = "Not able to write data to file";

// Upper bound for absolute all-on limits, and for low limit plus range in zones 2 and 3. The
// processor's low limit plus range is held to its thermal limit instead.
constexpr std::int64_t kMaxZoneCelsius = 110;
// The preset file as the install step lays it out in the install directory.
constexpr const char* kInstalledPresetFile = "QMON.ini";
// The program's error log in the working directory.
constexpr const char* kProgramLog = "error.out";
// An offset below this is refused, whereas one above 0 is lowered to 0; see
// OffsetTheControllerTakes.
constexpr std::int64_t kMinCpuOffset = -99;

Error InvalidPreset() {
    return Error(error_kind::kInvalidPreset, "Invalid preset selected");
}

// Keeps the two number kinds apart in the file: an integer is written as "65", a fraction as
// "10.0". Keys read through Integer need the first form, since ParsePresetInteger refuses a
// decimal point.
std::string Format(const Number& value) {
    return value.IsInteger() ? FormatPresetInteger(value.AsInteger())
                             : FormatPresetFraction(value.AsDouble());
}

// Removes "<path>.tmp.XXXXXX" files that a write killed before its rename left behind.
void RemoveStaleTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file(path);
    // A bare file name has an empty parent path, which stands for the working directory.
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code ec;
    // The error code keeps this cleanup from throwing. A directory that cannot be opened or read
    // further just ends the loop, and the write that follows goes ahead.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name must be the prefix plus exactly six characters, so "QMON.ini.tmp.a1B2c3" is
        // removed and "QMON.ini.tmp.old" is kept.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            it->is_regular_file(ec)) {
            fs::remove(it->path(), ec);
        }
    }
}

} // namespace

// The names must be in lower case: Value joins them with a key to search the map from ToConfig,
// whose keys are all lowered.
const std::map<int, std::string>& PresetSections() {
    static const std::map<int, std::string> sections = {
        {PRESET_ONE_ID, "preset one"},
        {PRESET_TWO_ID, "preset two"},
        {PRESET_THREE_ID, "preset three"},
        {PRESET_LOW_MODE_ID, "preset low"},
        {PRESET_MEDIUM_MODE_ID, "preset medium"},
        {PRESET_HIGH_MODE_ID, "preset high"},
    };
    return sections;
}

void WriteConfigDataToFile(const std::string& path, const PresetFile& file) {
    // Serializing first means that a value which cannot be written throws its own, more exact
    // error before anything on disk is touched.
    const std::string text = file.Serialize();
    RemoveStaleTemporaries(path);
    try {
        platform::WriteFileAtomically(path, text);
    } catch (const Error&) {
        throw Error(kWriteError);
    }
}

// The offset callback holds a reference to the engine, so the engine must outlive this object. It
// is asked on each use, so a changed answer is noticed.
Presets::Presets(engine::QMONEngine& engine, cooling::Cooling& cooling, BurnIn& burn_in,
                 engine::CMOS& /*cmos*/)
    : Presets(
          PresetsBoard{&engine.registry(), engine.traits().product,
                       [&engine] { return engine.CpuTempIsOffset() != 0; },
                       [](const std::string& text) { platform::WriteLogLine(kProgramLog, text); }},
          cooling, burn_in) {}

Presets::Presets(PresetsBoard board, cooling::Cooling& cooling, BurnIn& burn_in)
    : board_(std::move(board)), cooling_(cooling), burn_in_(burn_in),
      burn_in_style_(burn_in.GetBurnInStyle()) {}

bool Presets::IsKR77220W() const {
    return board_.product == engine::BoardProduct::kKR77220W;
}

// A board without the callback counts as one whose processor limits are absolute temperatures.
bool Presets::CpuTempIsOffset() const {
    return board_.CpuTempIsOffset && board_.CpuTempIsOffset();
}

// Loading, saving and the first-run setup each call this before they use a path, so new registry
// values take effect without a new Presets object. A null registry pointer means the system's
// registry.
void Presets::GetDataFromRegistry() {
    const platform::Registry& registry =
        board_.registry != nullptr ? *board_.registry : platform::SystemRegistry();
    config_file_ = registry.GetString(platform::kAppKey, "ConfigFile");
    install_dir_ = registry.GetString(platform::kAppKey, "InstallDir");
}

// Config is assigned last, so a malformed preset file throws and leaves the earlier contents in
// place.
void Presets::LoadPresetFromConfig() {
    GetDataFromRegistry();
    // The built-in presets come from the installed copy when the user's file lacks them.
    Config =
        ReadWithFactoryPresets(config_file_, install_dir_ + "/" + kInstalledPresetFile).ToConfig();
}

// Looks up names such as "preset two.minoff". The key must be given in lower case, as Config holds
// no other, and PresetNumber must be one of the known ids, or at() throws. The returned reference
// points into Config and is good until the next load replaces it.
const std::string& Presets::Value(const std::string& key) const {
    const std::string& section = PresetSections().at(PresetNumber);
    const auto found = Config.find(section + "." + key);
    if (found == Config.end()) {
        throw Error("The preset file has no value \"" + key + "\" in [" + section + "]");
    }
    return found->second;
}

// The second argument only names the value in an error message. This reader accepts "10" as well
// as "10.0", whereas Integer accepts only the first.
Number Presets::Fraction(const std::string& key) const {
    return Number(ParsePresetFraction(Value(key), PresetSections().at(PresetNumber) + "." + key));
}

Number Presets::Integer(const std::string& key) const {
    return Number(ParsePresetInteger(Value(key), PresetSections().at(PresetNumber) + "." + key));
}

Error Presets::BadValue(const std::string& key, const std::string& text,
                        const std::string& why) const {
    return Error("The preset file's value " + key + " = " + text + " in [" +
                 PresetSections().at(PresetNumber) + "] cannot be applied: " + why);
}

void Presets::Note(const std::string& text) {
    // The insert succeeds only for a text not seen before, so loading the same preset again does
    // not repeat its notes in the log.
    if (noted_.insert(text).second && board_.log) {
        board_.log(text);
    }
}

// The file stores processor limits relative to the thermal limit, so without that limit they
// cannot be turned into temperatures, or back.
Number Presets::Required(const std::optional<Number>& limit) {
    if (!limit) {
        throw Error(error_kind::kInternal, "The processor's thermal limit is not known");
    }
    return *limit;
}

std::pair<bool, bool> Presets::LoadPreset(int number) {
    GetDataFromRegistry();
    // Tested before PresetNumber changes, so an unknown number leaves the earlier selection in
    // force.
    if (PresetSections().count(number) == 0) {
        throw InvalidPreset();
    }
    PresetNumber = number;
    LoadPresetFromConfig();
    // Every key the preset needs is read and checked before anything changes.
    const BurnInPlan burn_in = PlanBurnIn();
    const CoolingPlan cooling = PlanCooling();

    // Taken after both plans succeeded, since planning changes neither the burn-in choices nor the
    // controller and needs no undoing.
    const BurnInChoices before = burn_in_.SaveChoices();
    // Forgets the choices kept by an earlier load, so CancelBurnIn cannot go back past this one.
    choices_before_reboot_.reset();
    try {
        ApplyBurnIn(burn_in);
    } catch (...) {
        burn_in_.RestoreChoices(before);
        throw;
    }
    // ApplyBurnIn has just set this flag. When a reboot is needed, neither the cooling nor the
    // clock is touched now, and the previous choices are kept so that CancelBurnIn can bring them
    // back.
    if (bRequiredReboot) {
        choices_before_reboot_ = before;
        return {bOptionalReboot, bRequiredReboot};
    }
    // The clock is set last: one call that changes nothing when it fails, after which the
    // cooling is put back as well.
    ApplyCoolingWholly(
        cooling, [this] { burn_in_.ApplyNow(); }, [&] { burn_in_.RestoreChoices(before); });
    return {bOptionalReboot, bRequiredReboot};
}

// Has an effect only after a load that ended with a required reboot. Clearing the stored choices
// makes a second call do nothing.
void Presets::CancelBurnIn() {
    if (choices_before_reboot_) {
        burn_in_.RestoreChoices(*choices_before_reboot_);
        choices_before_reboot_.reset();
    }
}

// Applies the plan as a unit: the current settings are captured, the plan is applied, and `after`
// runs as the last step under the same protection, so its failure undoes the cooling too.
// `on_failure` lets the caller undo its own part and runs whichever step failed. Either function
// may be empty.
void Presets::ApplyCoolingWholly(const CoolingPlan& plan, const std::function<void()>& after,
                                 const std::function<void()>& on_failure) {
    cooling::CoolingSettings before;
    try {
        before = cooling::CaptureCoolingSettings(cooling_, CpuTempIsOffset());
    } catch (...) {
        // Nothing has reached the controller yet.
        if (on_failure) {
            on_failure();
        }
        throw;
    }
    // Builds the error to throw instead of throwing it, so both handlers below share it. Settings
    // that could not be put back are logged and also travel in the error; the logging comes first
    // because the list is moved away in the return.
    const auto undo = [&](const Error& cause) {
        std::vector<std::string> not_restored = cooling::RestoreCoolingSettings(cooling_, before);
        if (on_failure) {
            on_failure();
        }
        for (const std::string& line : not_restored) {
            Note("A preset failed (" + cause.Text() + ") and " + line);
        }
        return PresetNotApplied(cause, std::move(not_restored));
    };
    try {
        ApplyCooling(plan);
        if (after) {
            after();
        }
    } catch (const Error& error) {
        // An Error is passed on whole; other exceptions keep only their message, wrapped in a new
        // Error.
        throw undo(error);
    } catch (const std::exception& error) {
        throw undo(Error(error.what()));
    }
}

// Reads and checks without changing any burn-in choice. An empty string in the finished plan means
// that the current choice stays, which ApplyBurnIn honours by skipping it.
Presets::BurnInPlan Presets::PlanBurnIn() const {
    BurnInPlan plan;
    // This product keeps its front-side bus choice as a number under a key of its own. "Default"
    // there becomes the base frequency without its fraction, so a base of 266.67 would give "266".
    if (IsKR77220W()) {
        plan.fsb = Value("fsbmodenumeric");
        if (plan.fsb == "Default") {
            plan.fsb = Format(Number(burn_in_.GetBaseFrequency()[FSB_FREQUENCY]).Truncate());
        }
    } else {
        plan.fsb = Value("fsbmode");
    }
    plan.pcie = Value("pciemode");
    plan.pci = Value("pcimode");
    const Number bimode = Integer("bimode");
    // Any whole number other than 0 turns burn-in on.
    plan.enable = bimode != Number(0);
    // With burn-in on, a choice the board does not offer rejects the preset; with it off, the code
    // further down replaces or clears that choice instead.
    if (plan.enable) {
        RequireChoice("fsbmode", plan.fsb, burn_in_.fsbOptionList());
        RequireChoice("pciemode", plan.pcie, burn_in_.pcieOptionList());
        if (!IsKR77220W()) {
            RequireChoice("pcimode", plan.pci, burn_in_.pciOptionList());
        }
        return plan;
    }
    // Burn-in off: the clocks start at their defaults. The choices still go into the
    // questions, so that the boxes and a save show the same thing: a front-side bus the board
    // lacks becomes the clock's base one; PCI Express and PCI, which the firmware ignores
    // without burn-in, keep their current choice when the file names none of this board's.
    if (!Offers(burn_in_.fsbOptionList(), plan.fsb)) {
        plan.fsb = Format(Number(burn_in_.GetBaseFrequency()[FSB_FREQUENCY]).Truncate());
        // Even the base frequency may be missing from the board's list, and then the current
        // choice is left alone.
        if (!Offers(burn_in_.fsbOptionList(), plan.fsb)) {
            plan.fsb.clear();
        }
    }
    if (!Offers(burn_in_.pcieOptionList(), plan.pcie)) {
        plan.pcie.clear();
    }
    if (IsKR77220W() || !Offers(burn_in_.pciOptionList(), plan.pci)) {
        plan.pci.clear();
    }
    return plan;
}

// Compares whole strings including case. Parse lowers keys but not values, so a choice in the file
// must be spelled just as the board lists it.
bool Presets::Offers(const std::vector<std::string>& choices, const std::string& text) {
    return std::find(choices.begin(), choices.end(), text) != choices.end();
}

void Presets::RequireChoice(const std::string& key, const std::string& text,
                            const std::vector<std::string>& choices) const {
    if (!Offers(choices, text)) {
        throw BadValue(key, text, "this board offers no such burn-in choice");
    }
}

// Expects a plan from PlanBurnIn. With burn-in on, it is enabled before the choices are set; with
// burn-in off, the choices go in first and disabling comes last.
void Presets::ApplyBurnIn(const BurnInPlan& plan) {
    if (plan.enable) {
        burn_in_.EnableBurnIn();
        burn_in_.SetfsbQuestionValue(plan.fsb);
        burn_in_.SetpcieQuestionValue(plan.pcie);
        if (!IsKR77220W() || !plan.pci.empty()) {
            burn_in_.SetpciQuestionValue(plan.pci);
        }
    } else {
        if (!plan.fsb.empty()) {
            burn_in_.SetfsbQuestionValue(plan.fsb);
        }
        if (!plan.pcie.empty()) {
            burn_in_.SetpcieQuestionValue(plan.pcie);
        }
        if (!plan.pci.empty()) {
            burn_in_.SetpciQuestionValue(plan.pci);
        }
        burn_in_.DisableBurnIn();
    }
    // Asked once all choices are in, so the answer covers the final state. LoadPreset decides by
    // it whether to go on.
    bRequiredReboot = burn_in_.IsRebootRequired();
}

// Uses the preset already in Config. An error while planning leaves the burn-in choices untouched.
// Unlike LoadPreset, this does not call ApplyNow.
void Presets::SetBurnInToPresets() {
    ApplyBurnIn(PlanBurnIn());
}

// Both bounds are allowed, so a duty of 0 or 100 passes. ParsePresetFraction has already refused
// anything that is not finite, so the two comparisons settle every case.
Number Presets::CheckedFraction(const std::string& key, double low, double high) const {
    const Number value = Fraction(key);
    if (value.AsDouble() < low || value.AsDouble() > high) {
        throw BadValue(key, Value(key),
                       "it lies outside " + Format(Number(low)) + " to " + Format(Number(high)));
    }
    return value;
}

// Both bounds are allowed here as well: "minoff" with 0 to 1 takes exactly those two values.
Number Presets::CheckedInteger(const std::string& key, std::int64_t low, std::int64_t high) const {
    const Number value = Integer(key);
    if (value.AsInteger() < low || value.AsInteger() > high) {
        throw BadValue(key, Value(key),
                       "it lies outside " + FormatPresetInteger(low) + " to " +
                           FormatPresetInteger(high));
    }
    return value;
}

// The plan carries the table's entry rather than the number from the file, so only a range the
// controller knows reaches it.
Number Presets::CheckedRange(const std::string& key) const {
    const std::optional<Number> entry = cooling::TableZoneRange(Fraction(key));
    if (!entry) {
        throw BadValue(key, Value(key), "the fan controller offers no such zone range");
    }
    return *entry;
}

// Below -99 the preset is refused, from -99 to 0 the offset is used as it is, and above 0 it
// becomes 0 with a note in the log. An all-on offset of 3 is thus applied as 0.
Number Presets::OffsetTheControllerTakes(const std::string& key, Number offset) {
    if (offset.AsInteger() < kMinCpuOffset) {
        throw BadValue(key, Value(key),
                       "an offset lies between " + FormatPresetInteger(kMinCpuOffset) + " and 0");
    }
    if (offset.AsInteger() <= 0) {
        return offset;
    }
    Note("The preset file gives " + key + " = " + Value(key) + " in [" +
         PresetSections().at(PresetNumber) +
         "]; the fan controller takes no offset above 0, so 0 is applied.");
    return Number(0);
}

// Sets duties only and leaves the fan modes alone. All duties are read and checked before the
// first fan changes, so one bad value stops the call with no fan altered.
void Presets::SetLimitedCoolingPresets(bool cpu_manual, bool system_manual) {
    CoolingPlan plan;
    PlanDuties(plan, cpu_manual, system_manual);
    for (const auto& [fan, duty] : plan.duties) {
        fan->SetCurrentPwmDutyPercent(duty);
    }
}

// Fan 1 follows the processor's mode, and fans 2 to 4 follow the system's. The key of a fan that
// is not in manual mode is never read, so the file may lack it.
void Presets::PlanDuties(CoolingPlan& plan, bool cpu_manual, bool system_manual) const {
    for (cooling::Fan* fan : cooling_.FanList()) {
        const char* key = nullptr;
        switch (fan->SensorID) {
        case cooling::SENSOR_VFAN1:
            key = cpu_manual ? "fan1currentpwmduty%" : nullptr;
            break;
        case cooling::SENSOR_VFAN2:
            key = system_manual ? "fan2currentpwmduty%" : nullptr;
            break;
        case cooling::SENSOR_VFAN3:
            key = system_manual ? "fan3currentpwmduty%" : nullptr;
            break;
        case cooling::SENSOR_VFAN4:
            key = system_manual ? "fan4currentpwmduty%" : nullptr;
            break;
        default:
            break;
        }
        if (key != nullptr) {
            plan.duties.emplace_back(fan, CheckedFraction(key, 0, 100));
        }
    }
}

// Turns the loaded section into a plan without writing to the controller, so a bad value is found
// while the old settings still run.
Presets::CoolingPlan Presets::PlanCooling() {
    CoolingPlan plan;
    // Only the exact text "1" means manual; any other value leaves the fans automatic.
    plan.cpu_manual = Value("cpufanmanualmode") == "1";
    plan.system_manual = Value("systemfansmanualmode") == "1";
    PlanDuties(plan, plan.cpu_manual, plan.system_manual);
    // With all fans manual, neither "minoff" nor the zone limits are read, so their absence or a
    // bad value does not matter.
    if (plan.cpu_manual && plan.system_manual) {
        return plan;
    }
    plan.min_off = CheckedInteger("minoff", 0, 1);

    const bool offset = CpuTempIsOffset();
    for (cooling::Temp* temp : cooling_.TempList()) {
        ZonePlan zone;
        zone.temp = temp;
        std::string prefix = "temp1";
        if (temp->SensorID == cooling::SENSOR_TEMP_CPU) {
            if (plan.cpu_manual) {
                continue;
            }
            zone.processor = true;
            zone.range = CheckedRange("temp1temprange");
            if (offset) {
                // The file's values are offsets below the thermal limit already.
                zone.kind = cooling::TEMP_TYPE_OFFSET;
                // The low limit is read as a fraction and then cut to a whole number, so the file
                // may hold a value such as -6.67.
                zone.low =
                    OffsetTheControllerTakes("temp1templow", Fraction("temp1templow").Truncate());
                // With low -10, range 10.0 and all-on 3, the all-on offset becomes 0, and the
                // closing check of low plus range, also 0, against it still passes.
                zone.all_on = OffsetTheControllerTakes("temp1tempallon", Integer("temp1tempallon"));
            } else {
                const Number t = Required(cooling_.GetCpuMaxTemp());
                zone.kind = cooling::TEMP_TYPE_ABSOLUTE;
                // With a thermal limit of 100, a low of -10 and an all-on of 3 become 90 and 103.
                zone.low = (t + Fraction("temp1templow")).Truncate();
                zone.all_on = (t + Integer("temp1tempallon")).Truncate();
                // For a thermal limit of 100 and a low of 90, a range of 10.0 just fits, while
                // 13.33 reaches 103.33 and is refused.
                if (zone.low.AsInteger() < 0 || (zone.low + zone.range).AsDouble() > t.AsDouble()) {
                    throw BadValue("temp1templow", Value("temp1templow"),
                                   "the processor zone must lie between 0 and its thermal limit " +
                                       Format(t) + " °C");
                }
                if (zone.all_on.AsInteger() < 0 || zone.all_on.AsInteger() > kMaxZoneCelsius) {
                    throw BadValue("temp1tempallon", Value("temp1tempallon"),
                                   "the all-on limit must lie between 0 and " +
                                       FormatPresetInteger(kMaxZoneCelsius) + " °C");
                }
            }
        } else if (temp->SensorID == cooling::SENSOR_TEMP_ZONE_2 ||
                   temp->SensorID == cooling::SENSOR_TEMP_ZONE_3) {
            if (plan.system_manual) {
                continue;
            }
            prefix = temp->SensorID == cooling::SENSOR_TEMP_ZONE_2 ? "temp2" : "temp3";
            zone.kind = cooling::TEMP_TYPE_ABSOLUTE;
            zone.range = CheckedRange(prefix + "temprange");
            zone.all_on = CheckedInteger(prefix + "tempallon", 0, kMaxZoneCelsius);
            zone.low = CheckedInteger(prefix + "templow", 0, kMaxZoneCelsius);
            if ((zone.low + zone.range).AsDouble() > kMaxZoneCelsius) {
                throw BadValue(prefix + "templow", Value(prefix + "templow"),
                               "low limit and range together pass " +
                                   FormatPresetInteger(kMaxZoneCelsius) + " °C");
            }
        } else {
            // Sensors outside these three zones have no keys in a preset and are left alone.
            continue;
        }
        // Fans reach full speed at low + range, so that may not pass the all-on limit.
        if ((zone.low + zone.range).AsDouble() > zone.all_on.AsDouble()) {
            // For example, low 50 with range 8.0 reaches 58 and passes with an all-on limit of 65,
            // but not with one of 55.
            throw BadValue(prefix + "tempallon", Value(prefix + "tempallon"),
                           "it puts the all-on limit at " + Format(zone.all_on) +
                               ", below low limit + range at " + Format(zone.low + zone.range));
        }
        plan.zones.push_back(zone);
    }
    return plan;
}

// Expects a plan that PlanCooling has checked, and tests no values itself. An exception may leave
// the controller partly changed; ApplyCoolingWholly is what puts it back.
void Presets::ApplyCooling(const CoolingPlan& plan) {
    // A fan taken over by hand gets its duty before the switch, so it never runs at a stale
    // one on the way.
    for (const auto& [fan, duty] : plan.duties) {
        fan->SetManualModeAtDuty(duty);
    }
    if (plan.cpu_manual) {
        cooling_.SetManualModeCpu(1);
    }
    if (plan.system_manual) {
        cooling_.SetManualModeSystem(1);
    }
    // Such a plan carries no zones and no minimum-off setting, so nothing remains to be done.
    if (plan.cpu_manual && plan.system_manual) {
        return;
    }
    if (!plan.cpu_manual) {
        cooling_.SetManualModeCpu(0);
    }
    if (!plan.system_manual) {
        cooling_.SetManualModeSystem(0);
    }
    // Absent only when both fan groups are manual, as PlanCooling returns before reading it.
    if (plan.min_off) {
        cooling_.SetMinOff(*plan.min_off);
    }
    for (const ZonePlan& zone : plan.zones) {
        // The range goes in ahead of both limits. The branches then differ in order: the processor
        // zone takes its low limit first, the other zones their all-on limit.
        zone.temp->SetTempRangeCelsius(zone.range);
        if (zone.processor) {
            zone.temp->SetTempLowCelsius(zone.low, zone.kind);
            zone.temp->SetTempAllOnCelsius(zone.all_on, zone.kind);
        } else {
            zone.temp->SetTempAllOnCelsius(zone.all_on, zone.kind);
            zone.temp->SetTempLowCelsius(zone.low, zone.kind);
        }
    }
}

void Presets::SetCoolingToPresets() {
    // The plan is built before the call begins, so a preset that fails its checks throws before
    // any setting is captured or changed.
    ApplyCoolingWholly(PlanCooling(), {}, {});
}

void Presets::SavePresetToConfig(int number) {
    // Only presets one to three can be saved; the low, medium and high ones can be loaded but are
    // refused here.
    if (number < PRESET_ONE_ID || number > PRESET_THREE_ID) {
        throw InvalidPreset();
    }
    GetDataFromRegistry();
    // Reads the user's file alone, without filling in factory presets, so saving does not copy
    // them into it.
    PresetFile file = PresetFile::ReadOrEmpty(config_file_);
    const std::string& section = PresetSections().at(number);
    // A missing or unreadable file reads as one without sections and therefore ends here too, so
    // saving never creates the file.
    if (!file.HasSection(section)) {
        throw Error("The preset file " + config_file_ + " has no section [" + section + "]");
    }
    // Both steps change only the copy in memory. If either throws, the file on disk stays as it
    // was.
    SaveCoolingInfoToConfig(file, section);
    SaveBurnInInfoToConfig(file, section);
    WriteConfigDataToFile(config_file_, file);
}

void Presets::SaveCoolingInfoToConfig(PresetFile& file, const std::string& section) {
    // Everything is read in degrees Celsius whatever the display unit, so a preset stored
    // and applied again gives back the same limits.
    const bool offset = CpuTempIsOffset();
    file.Set(section, "minoff", cooling_.GetMinOff() ? "1" : "0");
    const bool cpu_manual = cooling_.GetCpuFanMode() != 0;
    const bool system_manual = cooling_.GetSystemFanMode() != 0;

    for (cooling::Temp* temp : cooling_.TempList()) {
        std::string prefix;
        Number low;
        Number all_on;
        if (temp->SensorID == cooling::SENSOR_TEMP_CPU) {
            // In manual mode the zone is skipped, so the limits stored earlier stay in the section
            // for a later return to automatic.
            if (cpu_manual) {
                continue;
            }
            prefix = "temp1";
            if (offset) {
                // Offsets are relative to the thermal limit already.
                low = temp->GetTempLowCelsius(cooling::TEMP_TYPE_OFFSET);
                all_on = temp->GetTempAllOnCelsius(cooling::TEMP_TYPE_OFFSET);
            } else {
                const Number t = Required(cooling_.GetCpuMaxTemp());
                // Reverses the addition in PlanCooling: with a thermal limit of 100, a low limit
                // of 90 is stored as -10, which loads as 90 again.
                low = (temp->GetTempLowCelsius(cooling::TEMP_TYPE_ABSOLUTE) - t).Truncate();
                all_on = (temp->GetTempAllOnCelsius(cooling::TEMP_TYPE_ABSOLUTE) - t).Truncate();
            }
        } else if (temp->SensorID == cooling::SENSOR_TEMP_ZONE_2 ||
                   temp->SensorID == cooling::SENSOR_TEMP_ZONE_3) {
            if (system_manual) {
                continue;
            }
            prefix = temp->SensorID == cooling::SENSOR_TEMP_ZONE_2 ? "temp2" : "temp3";
            low = temp->GetTempLowCelsius(cooling::TEMP_TYPE_ABSOLUTE);
            all_on = temp->GetTempAllOnCelsius(cooling::TEMP_TYPE_ABSOLUTE);
        } else {
            continue;
        }
        const std::optional<Number> range = temp->GetTempRangeCelsius();
        file.Set(section, prefix + "templow", Format(low));
        // A range outside the range table reads as absent: the stored range is kept.
        if (range) {
            file.Set(section, prefix + "temprange", Format(*range));
        }
        file.Set(section, prefix + "tempallon", Format(all_on));
    }

    if (cpu_manual) {
        file.Set(section, "cpufanmanualmode", "1");
        // If the controller has no such fan, the mode is still stored and the duty already in the
        // file stays.
        if (cooling::Fan* fan = cooling_.FindFan(cooling::SENSOR_VFAN1)) {
            file.Set(section, "fan1currentpwmduty%",
                     FormatPresetInteger(fan->GetCurrentPwmDutyPercent()));
        }
    } else {
        file.Set(section, "cpufanmanualmode", "0");
    }
    if (system_manual) {
        file.Set(section, "systemfansmanualmode", "1");
        const std::pair<std::int32_t, const char*> fans[] = {
            {cooling::SENSOR_VFAN2, "fan2currentpwmduty%"},
            {cooling::SENSOR_VFAN3, "fan3currentpwmduty%"},
            {cooling::SENSOR_VFAN4, "fan4currentpwmduty%"},
        };
        for (const auto& [id, key] : fans) {
            if (cooling::Fan* fan = cooling_.FindFan(id)) {
                file.Set(section, key, FormatPresetInteger(fan->GetCurrentPwmDutyPercent()));
            }
        }
    } else {
        file.Set(section, "systemfansmanualmode", "0");
    }
}

void Presets::SaveBurnInInfoToConfig(PresetFile& file, const std::string& section) {
    // Checked before any burn-in key is set. Throwing here also discards the cooling values
    // gathered so far, because the file is written only after this method returns.
    if (burn_in_style_ != BURNIN_2_STYLE) {
        throw Error(error_kind::kInternal, "Current Burn-In Style not recognized");
    }
    const std::string fsb = burn_in_.GetfsbQuestionValue();
    // Must pick the same key as PlanBurnIn, or a saved front-side bus choice would not be found on
    // loading.
    file.Set(section, IsKR77220W() ? "fsbmodenumeric" : "fsbmode", fsb);
    file.Set(section, "pciemode", burn_in_.GetpcieQuestionValue());
    file.Set(section, "pcimode", burn_in_.GetpciQuestionValue());
    file.Set(section, "bimode", burn_in_.IsBurnInEnabled() ? "1" : "0");
}

// Writes the first-run temperatures for this board's table into the user's file, replacing the
// temperature keys of each preset section found there. Other keys, such as fan modes and burn-in
// choices, keep their values.
void Presets::InitPresetSettingsToConfig(engine::FirstRunTemps temps) {
    GetDataFromRegistry();
    PresetFile file = PresetFile::ReadOrEmpty(config_file_);
    const DefaultTempTable* table = DefaultTempsFor(temps);
    if (table == nullptr) {
        return; // no first-run temperatures for this board: the file stays as it is
    }
    struct Zone {
        std::int32_t id;
        const char* key_prefix;
        const char* field_prefix;
    };
    // Links each sensor to its key prefix in the preset file and its field prefix in the default
    // table.
    const Zone zones[] = {
        {cooling::SENSOR_TEMP_CPU, "temp1", "CPUZone"},
        {cooling::SENSOR_TEMP_ZONE_2, "temp2", "ZoneA"},
        {cooling::SENSOR_TEMP_ZONE_3, "temp3", "ZoneB"},
    };
    bool changed = false;
    for (const auto& entry : PresetSections()) {
        const std::string& section = entry.second;
        // A section the file lacks (or a file that is missing) is left as it is: the user is
        // told when the preset is used, and the start of the program goes on.
        if (!file.HasSection(section)) {
            continue;
        }
        changed = true;
        // Going by the controller's own list means that a zone it does not have gets no keys.
        for (cooling::Temp* temp : cooling_.TempList()) {
            for (const Zone& zone : zones) {
                if (temp->SensorID != zone.id) {
                    continue;
                }
                const std::pair<const char*, const char*> keys[] = {
                    {"templow", "TempLow"}, {"temprange", "TempRange"}, {"tempallon", "TempAllOn"}};
                for (const auto& [key, field] : keys) {
                    // For zone 2 of "preset two", the range is looked up as "ZoneATempRangepreset
                    // two" and stored as "temp2temprange"; the ATX table gives 13.33. The tables
                    // hold every field for all six presets, so at() finds each one.
                    file.Set(section, std::string(zone.key_prefix) + key,
                             Format(table->at(std::string(zone.field_prefix) + field + section)));
                }
            }
        }
    }
    // With none of the preset sections present nothing is written, so a missing file is not
    // created as an empty one.
    if (changed) {
        WriteConfigDataToFile(config_file_, file);
    }
}

} // namespace qmon::tuning
