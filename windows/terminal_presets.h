#pragma once
// The terminal's preset side: Store Tune with its preset number on the tune page, the
// first-run preset initialisation, the processor power-stepping switch of the preferences
// page, and TerminalUpdate, which brings the cooling and burn-in controls back in line with
// the models after a preset or the defaults were loaded.

#include "ui/button.h"
#include "ui/controls.h"
#include "ui/page.h"

namespace qmon::windows {

class Terminal;

class TerminalPresets {
public:
    explicit TerminalPresets(Terminal& terminal);

    // Store Tune, its three texts and the preset number box.
    void BuildStoreTune(ui::Page& tunePage);
    // The power-stepping label and check box.
    void BuildPowerStepping(ui::Page& preferencesPage);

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

private:
    void SaveAndReboot();

    Terminal& terminal_;
    int curPreset_ = 1;
    ui::TBox* presetBox_ = nullptr;
    ui::Button* klovCheck_ = nullptr;
};

} // namespace qmon::windows
