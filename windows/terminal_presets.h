#pragma once
// The terminal's preset side: Store Tune with its preset number on the tune page, the
// first-run preset initialisation, the processor power-stepping switch of the preferences
// page, and TerminalUpdate, which brings the cooling and burn-in controls back in line with
// the models after a preset or the defaults were loaded.

#include "ui/button.h"
#include "ui/controls.h"
#include "ui/page.h"
#include "windows/terminal_context.h"

#include <cstdint>

namespace qmon::windows {

class TerminalPresets {
public:
    explicit TerminalPresets(TerminalContext& context);

    // Store Tune, its three texts and the preset number box.
    void BuildStoreTune(ui::Page& tunePage);
    // The tool-tips label and check box, set from "TOOLTIPSFLAG" (which must exist).
    void BuildToolTips(ui::Page& preferencesPage);
    // The power-stepping label and check box.
    void BuildPowerStepping(ui::Page& preferencesPage);
    // "TOOLTIPSFLAG"; a missing key or value raises the construction errors.
    static std::uint32_t GetToolTipsFlagFromRegistry();
    void EnableToolTips();
    void DisableToolTips();

    void StoreTuneSettingsAsPreset(int value);
    void PresetButtonPressActive();
    // "LoadPreset" := the number; a failure is ignored.
    void SavePresetNumToRegistry(int number);
    void InitPresetSettings();
    void TerminalUpdate();
    void DisableEnhancedOrvanePacewell();
    void EnableEnhancedOrvanePacewell();

    int curPreset() const { return curPreset_; }
    ui::TBox* presetBox() const { return presetBox_; }
    ui::Button* powerSteppingCheck() const { return klovCheck_; }
    ui::Button* toolTipsCheck() const { return toolTipsCheck_; }

private:
    void SaveAndReboot();

    TerminalContext& context_;
    int curPreset_ = 1;
    ui::TBox* presetBox_ = nullptr;
    ui::Button* klovCheck_ = nullptr;
    ui::Button* toolTipsCheck_ = nullptr;
};

} // namespace qmon::windows
