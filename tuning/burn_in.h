#pragma once
// Burn-in: running the board's clock generator off its default front-side bus, PCI Express
// and PCI frequencies. The model offers the choices as texts (FSB step labels, the PCI
// Express and PCI questions' option texts), records them in the burn-in setup questions for
// the firmware to apply at the next start, can set the clock at once when it already runs in
// the free mode, and reads the frequencies for the gauges.
//
// Threads: the frequency readings (GetBusFrequency, GetCpuFrequency, GetMemoryFrequency,
// GetBaseFrequency) run on worker threads while the GUI thread changes the choices. The
// state they share is atomic or guarded by a mutex; the clock library takes calls from
// several threads.

#include "components/component_apis.h"
#include "engine/board_traits.h"
#include "engine/cmos_question.h"
#include "engine/models.h"
#include "engine/platform_data_records.h"
#include "engine/uqi.h"
#include "platform/reading_pass.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qmon::engine {
class QMONEngine;
class CMOS;
} // namespace qmon::engine
namespace qmon::sysinfo {
class SysInfo;
}

namespace qmon::tuning {

inline constexpr int BURNIN_1_STYLE = 0;
inline constexpr int BURNIN_2_STYLE = 1;
inline constexpr int MODE_DEFAULT = 0;
inline constexpr int MODE_FREE = 3;
inline constexpr int FSB_FREQUENCY = 0;
inline constexpr int PCIE_FREQUENCY = 1;
inline constexpr int PCI_FREQUENCY = 2;
inline constexpr int DEFAULT_VALUE = 0;
inline constexpr const char* CLOCK_DLL = "clock";

// (FSB, PCI Express, PCI) in MHz.
using FrequencyTriple = std::array<double, 3>;

// One burn-in question of the clock configuration: (position, name, option texts).
using ClockQuestion = std::tuple<int, std::string, std::vector<std::string>>;
// (clock mode, its three questions).
using ClockConfiguration = std::vector<std::pair<int, std::vector<ClockQuestion>>>;

// What the burn-in model reads from the engine: the step lists of the platform data
// records, whether FSB steps are percentages, the multiplier, the product (on KR77220W the
// PCI clock follows the PCI Express choice) and the setup questions.
struct BurnInBoard {
    std::vector<engine::FsbStep> fsbFrequencySSDList;
    std::vector<engine::BusStep> pciFrequencySSDList;
    std::vector<engine::BusStep> pcieFrequencySSDList;
    int FsbUsesPercentage = 0;
    std::uint32_t CPU_Multiplier = 16;
    engine::BoardProduct product = engine::BoardProduct::kOther;
    // The setup question of a UQI; throws when there is none.
    std::function<engine::CMOSQuestion&(engine::Uqi)> question;
};

// What a burn-in change can alter: the enable flag, the requested clock mode, the chosen FSB
// step and the burn-in questions' GUI values.
struct BurnInChoices {
    bool enabled = false;
    std::optional<int> requestedClockMode;
    std::size_t fsbChoice = 0;
    std::vector<std::pair<engine::Uqi, std::uint32_t>> questions;
};

class BurnIn : public engine::BurnInModel {
public:
    // Loads the clock library from the install directory named in the engine's registry
    // ("DLL_LOAD_ERROR", "Clock module not loaded" when it cannot be loaded) and builds the
    // model from the engine's records and CMOS's questions.
    BurnIn(engine::QMONEngine& engine, sysinfo::SysInfo* collector, engine::CMOS& cmos);
    // Builds the model over a bound clock call table (the library or fakes).
    BurnIn(BurnInBoard board, components::ClockApi clock);

    BurnIn(const BurnIn&) = delete;
    BurnIn& operator=(const BurnIn&) = delete;

    bool IsBurnInEnabled() const { return burnInFlag.load(); }
    int GetBurnInStyle() const { return burnInStyle; }
    const ClockConfiguration& GetConfiguration() const { return clockConfiguration; }

    int EnableBurnIn();
    // Burn-in off: the firmware starts the clock at its defaults, so the clock mode asked
    // for is the default one (a reboot is required when the clock runs free now).
    int DisableBurnIn();
    // For undoing a change that failed half-way.
    BurnInChoices SaveChoices() const;
    void RestoreChoices(const BurnInChoices& choices);
    bool IsDirty() const;
    bool IsRebootRequired() const;
    void RestoreDefaults();
    int CancelChanges();
    // Clears the clock's resume-mode bit; "Not able to clear resume mode bit in clock chip."
    // when the clock refuses.
    void ClearResModeBit() override;

    // The choices. The default-language flag of the original interface has no effect and
    // is left out.
    std::string GetfsbQuestionValue();
    // A label that no step has throws and changes nothing.
    int SetfsbQuestionValue(const std::string& label);
    std::string GetpcieQuestionValue() const;
    std::string GetpciQuestionValue() const;
    int SetpcieQuestionValue(const std::string& text);
    int SetpciQuestionValue(const std::string& text);
    // SUCCESS when the chosen frequencies were set in the clock (or, with burn-in off, when
    // nothing needs setting), FAIL when they wait for the reboot.
    int ApplyNow();

    // Frequencies for the gauges (MHz); the FSB reading is four times the bus clock.
    double GetBusFrequency(int index) const;
    double GetCpuFrequency();
    double GetMemoryFrequency() const;
    FrequencyTriple GetBaseFrequency() const;

    // Members read by the windows.
    const std::vector<std::string>& fsbOptionList() const { return fsbOptionList_; }
    const std::vector<std::string>& pcieOptionList() const { return pcieOptionList_; }
    const std::vector<std::string>& pciOptionList() const { return pciOptionList_; }
    // (FSB label, PCI Express text, PCI text) matching the clock at start.
    const std::array<std::string, 3>& cmosClockSettings() const { return cmosClockSettings_; }
    const std::vector<FrequencyTriple>& allowableFrequencies() const {
        return allowableFrequencies_;
    }
    int initializedClockMode() const { return initializedClockMode_; }
    std::optional<int> requestedClockMode() const;
    bool burnInExtendedMode() const { return burnInExtendedMode_; }
    std::size_t fsbChoice() const { return fsbChoice_.load(); }
    std::optional<double> processorFrequency() const;

private:
    // Construction, in this order.
    void Construct();
    void ReadClockMode();
    void ReadAllowedFrequencies();
    void DecideWhetherBurnInIsOn();
    void ReadBurnInStyle();
    void BuildChoiceLists();
    void MatchTheRunningClock();
    engine::CMOSQuestion& Question(engine::Uqi uqi) const { return board_.question(uqi); }
    FrequencyTriple CurrentFrequencies() const;
    void SetBurnInQuestions(std::uint32_t continue_value);
    void RequestFreeMode();

    platform::DynamicLibrary library_; // keeps the clock library loaded
    BurnInBoard board_;
    components::ClockApi clock_;

    bool burnInExtendedMode_ = false;
    int initializedClockMode_ = MODE_DEFAULT;
    std::vector<FrequencyTriple> allowableFrequencies_;
    std::atomic<bool> burnInFlag{false};
    int burnInStyle = BURNIN_2_STYLE;
    std::atomic<std::size_t> fsbChoice_{0};
    std::vector<std::string> fsbOptionList_;
    std::vector<std::string> pcieOptionList_;
    std::vector<std::string> pciOptionList_;
    ClockConfiguration clockConfiguration;
    std::array<std::string, 3> cmosClockSettings_;

    // The clock's frequencies, asked once per reading pass however many gauges show them.
    mutable platform::PassCache<FrequencyTriple> currentReading_;
    mutable platform::PassCache<FrequencyTriple> baseReading_;

    mutable std::mutex mutex_; // guards the two optionals below
    std::optional<int> requestedClockMode_;
    std::optional<double> processorFrequency_;
};

} // namespace qmon::tuning
