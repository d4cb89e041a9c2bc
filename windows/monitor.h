#pragma once
// The main monitor window: frequencies, memory timings, temperatures with their fan limits,
// voltages, memory use and per-processor load on one page, refreshed every 500 ms and
// redrawn every 50 ms; buttons for exit, minimise, help, the fan tray, the outside
// benchmark and stress test, and six presets. It answers the engine's messages about tool
// tips, temperature units, restored defaults and cleared presets.

#include "engine/qmon_engine.h"
#include "platform/threads/thread_manager.h"
#include "tuning/processor_clock.h"
#include "tuning/tuning_models.h"
#include "ui/button.h"
#include "ui/gauge.h"
#include "ui/object_manager.h"
#include "ui/page.h"
#include "ui/page_manager.h"
#include "ui/skin_file.h"
#include "ui/window_base.h"
#include "ui/window_manager.h"
#include "windows/processor_load.h"
#include "windows/text_status.h"
#include "windows/window_services.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace qmon::windows {

// The temperature gauges' settings for a display unit.
struct TemperatureScale {
    ui::Point range;
    ui::Number maximum;
    ui::Number offset;
    ui::Number TempPoint() const { return maximum + offset; }
};
// `celsius` chooses the unit; `tControl` is the processor's maximum temperature.
TemperatureScale ScaleFor(bool celsius, const ui::Number& tControl, bool offsetMode);

// The status text of a voltage question's option: its first four characters when it starts
// with a digit, otherwise the (translated) fallback word.
std::string VoltageText(const std::string& optionText, const std::string& fallback);

// The skin key of the processor-load gauge for a count code and the processor flags, and
// whether the "TF Technology" text goes with it.
std::pair<std::string, bool> LoadGaugeKey(int code, bool ardane, bool bressel);

class Monitor : public ui::WindowBase {
public:
    static constexpr const char* kSection = "Monitor";
    static constexpr const char* kPage = "Monitor";

    explicit Monitor(WindowServices services = {});
    ~Monitor() override;

    void Initialize(ThreadManager* thread, const ui::IniFile& config, ui::OManager& objectMgr,
                    engine::QMONEngine& engine, const tuning::Models& models,
                    ui::WManager& windowMgr);
    void RenderContent(const std::string& page);
    void RegisterTray(ui::TrayWindow* tray) override;

    // Bus handlers.
    void ToolTipsEnableDisableUpdater(int flag);
    void CelsiusFahrenheitRangeUpdater(int flag);
    void PresetDefault();
    void ClearPresetActive();

    // Button actions.
    void LaunchPreset(int number);
    void LaunchHelp();
    void LaunchPerfTest();
    void LaunchStressTest();
    void ExitApp();
    void IconifyApp();

    // Value sources.
    ui::Value ProcUtilization();
    std::int64_t CurMemoryUsage();
    std::int64_t GetProcessorFreq();

    // Inspection.
    ui::PManager* pageManager() const { return pageMgr_.get(); }
    ui::Button* activePreset() const { return activePreset_; }
    ui::ButtonSet* presetSet() const { return presetSet_.get(); }
    const std::array<ui::Button*, 6>& presetButtons() const { return presetButtons_; }
    ui::Gauge* cpuGauge() const { return cpuGauge_; }
    ui::Gauge* zoneAGauge() const { return zoneAGauge_; }
    ui::Gauge* zoneBGauge() const { return zoneBGauge_; }
    int processorCode() const { return processorCode_; }
    const std::string& loadGaugeKey() const { return loadGaugeKey_; }
    const WindowServices& services() const { return services_; }

protected:
    // Closing the window ends the program like the exit button.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWidgets(ui::OManager& widgets);
    // Parts of BuildWidgets, in the order of the skin's layers. The clock cards, the voltages
    // the firmware sets and the presets come only on a board whose firmware setup is reached
    // from here; in place of the presets AddPresetButtons then shows the monitor-only line.
    void AddClockWidgets(tuning::BurnIn* burnIn);
    void AddTemperatureWidgets(ui::OManager& widgets);
    void AddVoltageWidgets();
    void AddProcessorWidgets();
    void AddPresetButtons();
    void Add(ui::Widget* widget, const std::string& group, ui::ValueSource source = {});
    ui::Gauge* AddTemperature(ui::OManager& widgets, const std::string& group, std::int32_t sensor,
                              bool processor);
    void AddVoltage(const std::string& key, engine::Uqi uqi, const char* fallback);
    ui::Button* AddButton(ui::OManager& widgets, const std::string& key, const char* help,
                          void (Monitor::*action)());
    void Guard(const std::function<void()>& action);
    // Starts `argv` on the worker pool; a failure is logged and `message` (given the reason)
    // is shown to the user.
    void StartOnWorker(std::vector<std::string> argv,
                       std::function<std::string(const std::string& error)> message);
    std::string PassMarkProgram(const std::string& key, const std::string& program);
    // Throws a message the user can act on when preset `number` cannot come from the preset
    // file: the user's file cannot be read, and for a factory preset the installed copy
    // cannot either.
    void CheckPresetFile(int number);
    // The preset buttons as they were before a preset that was not applied.
    void RestorePresetButtons();
    ui::Number TControl() const;

    WindowServices services_;
    ThreadManager* thread_ = nullptr;
    engine::QMONEngine* engine_ = nullptr;
    const tuning::Models* models_ = nullptr;
    ui::WManager* windowMgr_ = nullptr;
    std::unique_ptr<ui::PManager> pageMgr_;
    std::unique_ptr<ui::Page> page_;
    ProcessorLoad load_;

    std::tuple<std::uint32_t, double, long, long> memTimings_{};
    std::optional<ui::Number> tControl_;
    // The memory gauge's range in MB.
    std::int64_t memRangeMB_ = 0;
    int processorCode_ = 0;
    std::string loadGaugeKey_;
    bool celsius_ = true;

    ui::Button* fanTrayButton_ = nullptr;
    ui::Button* perfButton_ = nullptr;
    ui::Button* burnInButton_ = nullptr;
    std::array<ui::Button*, 6> presetButtons_{};
    std::unique_ptr<ui::ButtonSet> presetSet_;
    // The processor's clock on a board without a burn-in model.
    std::unique_ptr<tuning::ProcessorClock> clock_;
    std::vector<std::unique_ptr<TextStatus>> textStatuses_;
    const ui::IniFile* config_ = nullptr;
    ui::OManager* objectMgr_ = nullptr;
    ui::Gauge* cpuGauge_ = nullptr;
    ui::Gauge* zoneAGauge_ = nullptr;
    ui::Gauge* zoneBGauge_ = nullptr;
    ui::Button* activePreset_ = nullptr;
};

} // namespace qmon::windows
