#include "tuning/presets.h"

#include "cooling/cooling_constants.h"
#include "engine/cmos.h"
#include "engine/qmon_engine.h"
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "tuning/default_temps.h"
#include "tuning/preset_numbers.h"

#include <filesystem>
#include <optional>

namespace qmon::tuning {

using cooling::Number;

namespace {

constexpr const char* kWriteError = "Not able to write data to file";

Error InvalidPreset() {
    return Error("Invalid Preset", "Invalid preset selected");
}

std::string Format(const Number& value) {
    return value.IsInteger() ? FormatPresetInteger(value.AsInteger())
                             : FormatPresetFraction(value.AsDouble());
}

// Celsius -> Fahrenheit of a whole number of degrees, as the file's conversions do it:
// integer arithmetic with the division rounding down.
Number ToFahrenheit(Number celsius) {
    return celsius * Number(9) / Number(5) + Number(32);
}
Number FromFahrenheit(Number fahrenheit) {
    return (fahrenheit - Number(32)) * Number(5) / Number(9);
}

// Removes "<path>.tmp.XXXXXX" files that a write killed before its rename left behind.
void RemoveStaleTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file(path);
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            it->is_regular_file(ec)) {
            fs::remove(it->path(), ec);
        }
    }
}

} // namespace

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
    const std::string text = file.Serialize();
    RemoveStaleTemporaries(path);
    try {
        platform::WriteFileAtomically(path, text);
    } catch (const Error&) {
        throw Error(kWriteError);
    }
}

Presets::Presets(engine::QMONEngine& engine, cooling::Cooling& cooling, BurnIn& burn_in,
                 engine::CMOS& /*cmos*/)
    : Presets(PresetsBoard{&engine.registry(), engine.ProductName, &engine.CpuTempIsOffset},
              cooling, burn_in) {}

Presets::Presets(PresetsBoard board, cooling::Cooling& cooling, BurnIn& burn_in)
    : board_(std::move(board)), cooling_(cooling), burn_in_(burn_in),
      burn_in_style_(burn_in.GetBurnInStyle()) {}

bool Presets::IsKR77220W() const {
    return board_.ProductName == kKR77220W;
}

bool Presets::CpuTempIsOffset() const {
    return board_.CpuTempIsOffset != nullptr && *board_.CpuTempIsOffset != 0;
}

void Presets::GetDataFromRegistry() {
    const platform::Registry& registry =
        board_.registry != nullptr ? *board_.registry : platform::SystemRegistry();
    config_file_ = registry.GetString(platform::kAppKey, "ConfigFile");
    install_dir_ = registry.GetString(platform::kAppKey, "InstallDir");
}

void Presets::LoadPresetFromConfig() {
    GetDataFromRegistry();
    Config = PresetFile::ReadOrEmpty(config_file_).ToConfig();
}

const std::string& Presets::Value(const std::string& key) const {
    const std::string& section = PresetSections().at(PresetNumber);
    const auto found = Config.find(section + "." + key);
    if (found == Config.end()) {
        throw Error("The preset file has no value \"" + key + "\" in [" + section + "]");
    }
    return found->second;
}

Number Presets::Fraction(const std::string& key) const {
    return Number(ParsePresetFraction(Value(key), PresetSections().at(PresetNumber) + "." + key));
}

Number Presets::Integer(const std::string& key) const {
    return Number(ParsePresetInteger(Value(key), PresetSections().at(PresetNumber) + "." + key));
}

Number Presets::Required(const std::optional<Number>& limit) {
    if (!limit) {
        throw Error("INTERNAL_ERROR", "The processor's thermal limit is not known");
    }
    return *limit;
}

std::pair<bool, bool> Presets::LoadPreset(int number) {
    GetDataFromRegistry();
    if (PresetSections().count(number) == 0) {
        throw InvalidPreset();
    }
    PresetNumber = number;
    LoadPresetFromConfig();
    SetBurnInToPresets();
    if (!bRequiredReboot) {
        SetCoolingToPresets();
        burn_in_.ApplyNow();
    }
    return {bOptionalReboot, bRequiredReboot};
}

void Presets::SetBurnInToPresets() {
    std::string fsb;
    if (IsKR77220W()) {
        fsb = Value("fsbmodenumeric");
        if (fsb == "Default") {
            fsb = Format(Number(burn_in_.GetBaseFrequency()[FSB_FREQUENCY]).Truncate());
        }
    } else {
        fsb = Value("fsbmode");
    }
    const std::string pcie = Value("pciemode");
    const std::string pci = Value("pcimode");
    const Number bimode = Integer("bimode");
    if (bimode != Number(0)) {
        burn_in_.EnableBurnIn();
        burn_in_.SetfsbQuestionValue(fsb);
        burn_in_.SetpcieQuestionValue(pcie);
        burn_in_.SetpciQuestionValue(pci);
    } else {
        burn_in_.DisableBurnIn();
    }
    bRequiredReboot = burn_in_.IsRebootRequired();
}

void Presets::SetLimitedCoolingPresets(bool cpu_manual, bool system_manual) {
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
            fan->SetCurrentPwmDutyPercent(Fraction(key));
        }
    }
}

void Presets::SetCoolingToPresets() {
    const bool cpu_manual = Value("cpufanmanualmode") == "1";
    const bool system_manual = Value("systemfansmanualmode") == "1";
    if (cpu_manual) {
        cooling_.SetManualModeCpu(1);
    }
    if (system_manual) {
        cooling_.SetManualModeSystem(1);
    }
    SetLimitedCoolingPresets(cpu_manual, system_manual);
    if (cpu_manual && system_manual) {
        return;
    }
    if (!cpu_manual) {
        cooling_.SetManualModeCpu(0);
    }
    if (!system_manual) {
        cooling_.SetManualModeSystem(0);
    }
    const bool celsius = cooling_.GetCelsiusFlag();
    const std::optional<Number> limit = cooling_.GetCpuMaxTemp();
    cooling_.SetMinOff(Integer("minoff"));

    const bool offset = CpuTempIsOffset();
    for (cooling::Temp* temp : cooling_.TempList()) {
        if (temp->SensorID == cooling::SENSOR_TEMP_CPU) {
            if (cpu_manual) {
                continue;
            }
            const Number t = Required(limit);
            Number range = Fraction("temp1temprange");
            Number all_on = (t + Integer("temp1tempallon")).Truncate();
            Number low = (t + Fraction("temp1templow")).Truncate();
            if (!celsius) {
                range = range * Number(1.8);
                if (offset) {
                    all_on = (all_on * Number(9) / Number(5)).Truncate();
                    low = (low * Number(9) / Number(5)).Truncate();
                } else {
                    all_on = ToFahrenheit(all_on).Truncate();
                    low = ToFahrenheit(low).Truncate();
                }
            }
            const int kind = offset ? cooling::TEMP_TYPE_OFFSET : cooling::TEMP_TYPE_ABSOLUTE;
            temp->SetTempRange(range);
            temp->SetTempLow(low, kind);
            temp->SetTempAllOn(all_on, kind);
        } else if (temp->SensorID == cooling::SENSOR_TEMP_ZONE_2 ||
                   temp->SensorID == cooling::SENSOR_TEMP_ZONE_3) {
            if (system_manual) {
                continue;
            }
            const std::string zone = temp->SensorID == cooling::SENSOR_TEMP_ZONE_2 ? "2" : "3";
            Number range = Fraction("temp" + zone + "temprange");
            Number all_on = Integer("temp" + zone + "tempallon");
            Number low = Integer("temp" + zone + "templow");
            if (!celsius) {
                range = range * Number(1.8);
                all_on = ToFahrenheit(all_on);
                low = ToFahrenheit(low);
            }
            temp->SetTempRange(range);
            temp->SetTempAllOn(all_on, cooling::TEMP_TYPE_ABSOLUTE);
            temp->SetTempLow(low, cooling::TEMP_TYPE_ABSOLUTE);
        }
    }
}

void Presets::SavePresetToConfig(int number) {
    if (number < PRESET_ONE_ID || number > PRESET_THREE_ID) {
        throw InvalidPreset();
    }
    GetDataFromRegistry();
    PresetFile file = PresetFile::ReadOrEmpty(config_file_);
    const std::string& section = PresetSections().at(number);
    if (!file.HasSection(section)) {
        throw Error("The preset file " + config_file_ + " has no section [" + section + "]");
    }
    SaveCoolingInfoToConfig(file, section);
    SaveBurnInInfoToConfig(file, section);
    WriteConfigDataToFile(config_file_, file);
}

void Presets::SaveCoolingInfoToConfig(PresetFile& file, const std::string& section) {
    const bool celsius = cooling_.GetCelsiusFlag();
    const bool offset = CpuTempIsOffset();
    std::optional<Number> limit = cooling_.GetCpuMaxTemp();
    if (!celsius && limit) {
        limit = offset ? (*limit * Number(1.8)).Truncate()
                       : (*limit * Number(1.8) + Number(32)).Truncate();
    }
    file.Set(section, "minoff", cooling_.GetMinOff() ? "1" : "0");
    const bool cpu_manual = cooling_.GetCpuFanMode() != 0;
    const bool system_manual = cooling_.GetSystemFanMode() != 0;

    for (cooling::Temp* temp : cooling_.TempList()) {
        if (temp->SensorID == cooling::SENSOR_TEMP_CPU) {
            if (cpu_manual) {
                continue;
            }
            const Number t = Required(limit);
            const int kind = offset ? cooling::TEMP_TYPE_OFFSET : cooling::TEMP_TYPE_ABSOLUTE;
            std::optional<Number> range = temp->GetTempRange();
            Number low = (temp->GetTempLow(kind) - t).Truncate();
            Number all_on = (temp->GetTempAllOn(kind) - t).Truncate();
            if (!celsius) {
                low = (low * Number(5) / Number(9)).Truncate();
                all_on = (all_on * Number(5) / Number(9)).Truncate();
                if (range) {
                    range = *range * Number(5) / Number(9);
                }
            }
            file.Set(section, "temp1templow", Format(low));
            // A range outside the range table reads as absent: the stored range is kept.
            if (range) {
                file.Set(section, "temp1temprange", Format(*range));
            }
            file.Set(section, "temp1tempallon", Format(all_on));
        } else if (temp->SensorID == cooling::SENSOR_TEMP_ZONE_2 ||
                   temp->SensorID == cooling::SENSOR_TEMP_ZONE_3) {
            if (system_manual) {
                continue;
            }
            const std::string zone = temp->SensorID == cooling::SENSOR_TEMP_ZONE_2 ? "2" : "3";
            Number low = temp->GetTempLow(cooling::TEMP_TYPE_ABSOLUTE);
            std::optional<Number> range = temp->GetTempRange();
            Number all_on = temp->GetTempAllOn(cooling::TEMP_TYPE_ABSOLUTE);
            if (!celsius) {
                low = FromFahrenheit(low);
                all_on = FromFahrenheit(all_on);
                if (range) {
                    range = *range * Number(5) / Number(9);
                }
            }
            file.Set(section, "temp" + zone + "templow", Format(low));
            if (range) {
                file.Set(section, "temp" + zone + "temprange", Format(*range));
            }
            file.Set(section, "temp" + zone + "tempallon", Format(all_on));
        }
    }

    if (cpu_manual) {
        file.Set(section, "cpufanmanualmode", "1");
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
    if (burn_in_style_ != BURNIN_2_STYLE) {
        throw Error("INTERNAL_ERROR", "Current Burn-In Style not recognized");
    }
    const std::string fsb = burn_in_.GetfsbQuestionValue();
    file.Set(section, IsKR77220W() ? "fsbmodenumeric" : "fsbmode", fsb);
    file.Set(section, "pciemode", burn_in_.GetpcieQuestionValue());
    file.Set(section, "pcimode", burn_in_.GetpciQuestionValue());
    file.Set(section, "bimode", burn_in_.IsBurnInEnabled() ? "1" : "0");
}

void Presets::InitPresetSettingsToConfig(const std::string& chipset, std::uint32_t form_factor) {
    GetDataFromRegistry();
    PresetFile file = PresetFile::ReadOrEmpty(config_file_);
    const DefaultTempTable* table = DefaultTempsFor(chipset, form_factor);
    if (table == nullptr) {
        return; // no first-run temperatures for this board: the file stays as it is
    }
    struct Zone {
        std::int32_t id;
        const char* key_prefix;
        const char* field_prefix;
    };
    const Zone zones[] = {
        {cooling::SENSOR_TEMP_CPU, "temp1", "CPUZone"},
        {cooling::SENSOR_TEMP_ZONE_2, "temp2", "ZoneA"},
        {cooling::SENSOR_TEMP_ZONE_3, "temp3", "ZoneB"},
    };
    for (const auto& entry : PresetSections()) {
        const std::string& section = entry.second;
        for (cooling::Temp* temp : cooling_.TempList()) {
            for (const Zone& zone : zones) {
                if (temp->SensorID != zone.id) {
                    continue;
                }
                const std::pair<const char*, const char*> keys[] = {
                    {"templow", "TempLow"}, {"temprange", "TempRange"}, {"tempallon", "TempAllOn"}};
                for (const auto& [key, field] : keys) {
                    file.Set(section, std::string(zone.key_prefix) + key,
                             Format(table->at(std::string(zone.field_prefix) + field + section)));
                }
            }
        }
    }
    WriteConfigDataToFile(config_file_, file);
}

} // namespace qmon::tuning
