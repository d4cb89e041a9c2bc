#pragma once
// Presets: named sets of cooling and burn-in settings kept in the preset file (path in the
// registry value "ConfigFile"). Applying a preset moves its values into the burn-in and
// cooling models; storing one moves the models' values into one of the three user sections;
// on the first run the temperature keys of every preset are filled from built-in tables.
// Temperatures in the file are degrees Celsius, the processor zone's limits relative to the
// processor's thermal limit. Used from the GUI thread only.

#include "cooling/cooling.h"
#include "cooling/cooling_settings.h"
#include "cooling/number.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/user_error.h"
#include "tuning/burn_in.h"
#include "tuning/preset_file.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qmon::engine {
class QMONEngine;
class CMOS;
} // namespace qmon::engine

namespace qmon::tuning {

inline constexpr int PRESET_ONE_ID = 1;
inline constexpr int PRESET_TWO_ID = 2;
inline constexpr int PRESET_THREE_ID = 3;
inline constexpr int PRESET_LOW_MODE_ID = 4;
inline constexpr int PRESET_MEDIUM_MODE_ID = 5;
inline constexpr int PRESET_HIGH_MODE_ID = 6;

// Identifier -> section name in the preset file.
const std::map<int, std::string>& PresetSections();

// Replaces the preset file with `file`'s written form, atomically: a failure, a full disk or
// a kill leaves the old file whole. Temporary files that an earlier, killed write left
// beside the file are removed first. A failed write throws "Not able to write data to file".
void WriteConfigDataToFile(const std::string& path, const PresetFile& file);

// A preset that could not be applied: the failure, after every setting the preset had
// changed was put back. `NotRestored` names the settings that could not be put back (empty
// when the board holds what it held before).
class PresetNotApplied : public Error {
public:
    PresetNotApplied(const Error& cause, std::vector<std::string> not_restored)
        : Error(cause.Kind(), cause.Text()), shown_(ShownText(cause)),
          not_restored_(std::move(not_restored)) {}
    // The failure in the user's words.
    const std::string& Shown() const { return shown_; }
    const std::vector<std::string>& NotRestored() const { return not_restored_; }

private:
    std::string shown_;
    std::vector<std::string> not_restored_;
};

// What the presets read from the engine.
struct PresetsBoard {
    platform::Registry* registry = nullptr; // "ConfigFile", "InstallDir"
    engine::BoardProduct product = engine::BoardProduct::kOther;
    // The engine's flag; it is decided after the models are built, so it is read at use.
    std::function<bool()> CpuTempIsOffset; // false when empty
    // Where a note about a value adjusted on the way goes (the program's error log);
    // nothing when empty.
    std::function<void(const std::string&)> log;
};

class Presets {
public:
    Presets(engine::QMONEngine& engine, cooling::Cooling& cooling, BurnIn& burn_in,
            engine::CMOS& cmos);
    Presets(PresetsBoard board, cooling::Cooling& cooling, BurnIn& burn_in);

    Presets(const Presets&) = delete;
    Presets& operator=(const Presets&) = delete;

    // Applies preset 1..6: the burn-in part, then, when no reboot is needed, the frequencies
    // at once and the cooling part. Returns (optional reboot, required reboot). "Invalid
    // Preset", "Invalid preset selected" for another number. Every value the preset needs is
    // read and range-checked first: a missing or bad value, or a choice this board lacks,
    // throws before anything changes. The controller's settings are read before the first
    // change; a call that fails later (the fan controller, the clock) puts every one of them
    // and the burn-in choices back and throws PresetNotApplied. With burn-in off the
    // front-side bus, PCI Express and PCI choices become the preset's too, so that a save
    // writes what the preset shows.
    std::pair<bool, bool> LoadPreset(int number);
    // Applies the cooling part of the preset last loaded, checked whole first, all or
    // nothing as above. Limits go to the controller in degrees Celsius whatever the display
    // unit.
    void SetCoolingToPresets();
    // Puts back the burn-in choices of before the last LoadPreset that waited for a reboot
    // (the user declined it).
    void CancelBurnIn();
    // Stores the current cooling and burn-in settings into user preset 1..3. The file is
    // replaced only after every value is set; any failure leaves it unchanged.
    void SavePresetToConfig(int number);
    // First run: the temperature keys of all six presets from the table of the chipset and
    // form factor (0 ATX, 1 BTX); other boards leave the file unchanged, and so does a file
    // that is missing (a section the file lacks is skipped).
    void InitPresetSettingsToConfig(engine::FirstRunTemps temps);

    // The steps, also used by the windows.
    void GetDataFromRegistry();
    void LoadPresetFromConfig();
    void SetBurnInToPresets();
    void SetLimitedCoolingPresets(bool cpu_manual, bool system_manual);

    int PresetNumber = 0;
    std::map<std::string, std::string> Config;
    bool bRequiredReboot = false;
    bool bOptionalReboot = false; // never set
    const std::string& ConfigFile() const { return config_file_; }

private:
    struct BurnInPlan {
        bool enable = false;
        std::string fsb, pcie, pci;
    };
    struct ZonePlan {
        cooling::Temp* temp = nullptr;
        bool processor = false;
        int kind = 0;
        cooling::Number range, low, all_on; // degrees Celsius, as the controller takes them
    };
    struct CoolingPlan {
        bool cpu_manual = false;
        bool system_manual = false;
        std::vector<std::pair<cooling::Fan*, cooling::Number>> duties;
        std::optional<cooling::Number> min_off;
        std::vector<ZonePlan> zones;
    };

    BurnInPlan PlanBurnIn() const;
    void ApplyBurnIn(const BurnInPlan& plan);
    CoolingPlan PlanCooling();
    void PlanDuties(CoolingPlan& plan, bool cpu_manual, bool system_manual) const;
    void ApplyCooling(const CoolingPlan& plan);
    // Applies `plan`, then runs `after`; a failure of either puts back the controller's
    // settings (and `on_failure` runs) before PresetNotApplied is thrown.
    void ApplyCoolingWholly(const CoolingPlan& plan, const std::function<void()>& after,
                            const std::function<void()>& on_failure);
    static bool Offers(const std::vector<std::string>& choices, const std::string& text);
    void RequireChoice(const std::string& key, const std::string& text,
                       const std::vector<std::string>& choices) const;
    cooling::Number CheckedFraction(const std::string& key, double low, double high) const;
    cooling::Number CheckedInteger(const std::string& key, std::int64_t low,
                                   std::int64_t high) const;
    // A zone range that is an entry of the controller's range table.
    cooling::Number CheckedRange(const std::string& key) const;
    // An offset below -99 throws; one above 0, which the controller refuses, becomes 0 and
    // is noted once.
    cooling::Number OffsetTheControllerTakes(const std::string& key, cooling::Number offset);
    Error BadValue(const std::string& key, const std::string& text, const std::string& why) const;
    void Note(const std::string& text);

    void SaveCoolingInfoToConfig(PresetFile& file, const std::string& section);
    void SaveBurnInInfoToConfig(PresetFile& file, const std::string& section);
    bool IsKR77220W() const;
    bool CpuTempIsOffset() const;
    // The value of `key` in the section of PresetNumber; a missing key throws.
    const std::string& Value(const std::string& key) const;
    cooling::Number Fraction(const std::string& key) const;
    cooling::Number Integer(const std::string& key) const;
    // The processor's thermal limit in degrees Celsius; throws when it is not known.
    static cooling::Number Required(const std::optional<cooling::Number>& limit);

    PresetsBoard board_;
    cooling::Cooling& cooling_;
    BurnIn& burn_in_;
    int burn_in_style_;
    std::string config_file_;
    std::string install_dir_;
    std::set<std::string> noted_;
    std::optional<BurnInChoices> choices_before_reboot_;
};

} // namespace qmon::tuning
