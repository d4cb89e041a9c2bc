/*
 * Builds the preset-saving controls of the Tune tab and two switches of the preferences page, and
 * carries out a preset save with its optional reboot. The number box merely records a preset
 * number; pressing the store button saves under that number and then decides whether to offer a
 * reboot. The preference switches pass their state on to the engine, one as a message and one as a
 * value held for a setup question. After a preset has been loaded, the cooling and burn-in
 * controls are refilled from the models, so the context's cooling and tuning objects must exist by
 * then.
 */
#include "windows/terminal_presets.h"

#include "engine/cmos.h"
#include "engine/engine_constants.h"
#include "engine/qmon_engine.h"
#include "engine/uqi.h"
#include "platform/error.h"
#include "platform/message_catalog.h"
#include "platform/registry.h"
#include "tuning/burn_in.h"
#include "tuning/presets.h"
#include "windows/terminal_cooling.h"
#include "windows/terminal_tuning.h"

#include <filesystem>

namespace qmon::windows {

namespace {

// Kept as a plain literal: _() is applied where the dialog is opened, so the text is looked up at
// that moment and not at program start.
constexpr const char* kRebootQuestion =
    "Your settings have been saved.  If you wish to apply those settings now, you must reboot "
    "your system.  If you do not reboot now, none of your settings will take effect until Save "
    "and Reboot is pressed from the Tune screen.\n\nClick Yes to automatically shut down and "
    "reboot the system.\n\nWarning:\n\nIf you select Yes, for the next three minutes, do not "
    "power off your system.  Your system will perform an automatic shutdown and reboot "
    "process.  Powering down before completion of this reboot process may cause your system to "
    "require service by the system manufacturer.";
constexpr const char* kPowerSteppingText =
    "Disable Enhanced Orvane Pacewell(R) Technology \n(KLOV needs save & reboot)";

} // namespace

TerminalPresets::TerminalPresets(TerminalContext& context) : context_(context) {}

void TerminalPresets::BuildStoreTune(ui::Page& tunePage) {
    // The callbacks capture this, so the object has to outlive the button and the number box.
    ui::Button* store = context_.terminal.MakeButton("STORE_TUNE_BTN", "TuneTab");
    store->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) {
            context_.terminal.Guard([this] { PresetButtonPressActive(); });
        },
        ui::ButtonState::active);
    tunePage.AddObject(store);
    // One phrase, "Store Tune settings as preset:", spread over three text widgets; the pieces
    // have to read on in this order.
    const std::pair<const char*, const char*> texts[] = {
        {"SAVE_TUNE_AS_PRESET_STR1", "Store Tune"},
        {"SAVE_TUNE_AS_PRESET_STR2", "settings as"},
        {"SAVE_TUNE_AS_PRESET_STR3", "preset:"}};
    for (const auto& [key, text] : texts) {
        tunePage.AddObject(context_.widgets.AddText(key, "TuneTab", ui::TextArgs(_(text))));
    }
    ui::ObjectArgs args;
    args.range = ui::Point{PRESET_MIN_RANGE, PRESET_MAX_RANGE};
    args.defaultValue = PRESET_MIN_RANGE;
    presetBox_ = context_.widgets.AddTextBox("PRESET_COMBO", "TuneTab", args);
    // Changing the number saves nothing. Choosing 3 sets curPreset_ to 3, and the next press of
    // the store button writes preset 3.
    presetBox_->RegisterCallback([this](int value) { StoreTuneSettingsAsPreset(value); });
    tunePage.AddObject(presetBox_);
}

// Throws a displayable error both when the application key is absent and when the value cannot be
// read; no default is assumed.
std::uint32_t TerminalPresets::GetToolTipsFlagFromRegistry() {
    platform::Registry& registry = platform::SystemRegistry();
    if (!registry.KeyExists(platform::kAppKey)) {
        throw Error(_("An error occurred while reading Preference defaults from the registry"));
    }
    try {
        return registry.GetDword(platform::kAppKey, REG_PREF_TOOL_TIPS_FLAG);
    } catch (const std::exception&) {
        throw Error(_("An error occurred while reading Tool Tips Flag from registry"));
    }
}

void TerminalPresets::BuildToolTips(ui::Page& preferencesPage) {
    // Read before any widget is made, so a registry failure leaves the page without a half-built
    // tool tip row.
    const std::uint32_t flag = GetToolTipsFlagFromRegistry();
    preferencesPage.AddObject(context_.widgets.AddText("TOOL_TIPS_LABEL", "PreferenceTab",
                                                       ui::TextArgs(_("Disable tool tips"))));
    toolTipsCheck_ = context_.terminal.MakeButton("TOOL_TIPS_CHECKBOX", "PreferenceTab");
    toolTipsCheck_->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) {
            context_.terminal.Guard([this] { DisableToolTips(); });
        },
        ui::ButtonState::active);
    toolTipsCheck_->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) {
            context_.terminal.Guard([this] { EnableToolTips(); });
        },
        ui::ButtonState::normal);
    preferencesPage.AddObject(toolTipsCheck_);
    // Just the value 1 ticks the box; 0 or any other number leaves tool tips on. The matching
    // handler is called directly so that the terminal button and the engine start out agreeing
    // with the box.
    if (flag == 1) {
        toolTipsCheck_->SetState(ui::ButtonState::active);
        DisableToolTips();
    } else {
        toolTipsCheck_->SetState(ui::ButtonState::normal);
        EnableToolTips();
    }
}

// The argument is a "disabled" flag: 1 turns tips off. Terminal button and engine must be given
// the same value.
void TerminalPresets::DisableToolTips() {
    context_.terminal.terminalButton()->EnableDisableToolTips(1);
    context_.engine.MessageHandler(engine::DATA_CHANGE, engine::DISABLE_TOOL_TIPS, 1);
}

void TerminalPresets::EnableToolTips() {
    context_.terminal.terminalButton()->EnableDisableToolTips(0);
    context_.engine.MessageHandler(engine::DATA_CHANGE, engine::DISABLE_TOOL_TIPS, 0);
}

void TerminalPresets::BuildPowerStepping(ui::Page& preferencesPage) {
    preferencesPage.AddObject(context_.widgets.AddText("KLOV_LABEL", "PreferenceTab",
                                                       ui::TextArgs(_(kPowerSteppingText))));
    klovCheck_ = context_.terminal.MakeButton("KLOV_CHECKBOX", "PreferenceTab");
    // The box is worded as "Disable", so the sense is inverted: a held 0 shows it ticked, a held 1
    // cleared. With any other value the button keeps the state it was made with.
    const std::uint32_t pending =
        context_.engine.CMOS().Question(engine::KLOV_UQI).QuestionGUIValue.load();
    if (pending == 0) {
        klovCheck_->SetState(ui::ButtonState::active);
    } else if (pending == 1) {
        klovCheck_->SetState(ui::ButtonState::normal);
    }
    klovCheck_->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) { DisableEnhancedOrvanePacewell(); },
        ui::ButtonState::active);
    klovCheck_->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) { EnableEnhancedOrvanePacewell(); },
        ui::ButtonState::normal);
    preferencesPage.AddObject(klovCheck_);
}

// Changes the held value only; as the label says, it needs a save and reboot to take effect.
void TerminalPresets::DisableEnhancedOrvanePacewell() {
    context_.engine.CMOS().Question(engine::KLOV_UQI).QuestionGUIValue = 0;
}

void TerminalPresets::EnableEnhancedOrvanePacewell() {
    context_.engine.CMOS().Question(engine::KLOV_UQI).QuestionGUIValue = 1;
}

void TerminalPresets::StoreTuneSettingsAsPreset(int value) {
    curPreset_ = value;
}

// Stores the number as decimal text, 3 becoming "3". The key is created first so that the write
// has somewhere to go.
void TerminalPresets::SavePresetNumToRegistry(int number) {
    try {
        platform::Registry& registry = platform::SystemRegistry();
        registry.CreateKey(platform::kAppKey);
        registry.SetValue(platform::kAppKey, REGISTRY_KEY_LOADPRESET, std::to_string(number));
    } catch (const std::exception&) {
        // The settings are saved all the same; the value only names the preset.
    }
}

// The preset number is written before the engine is called, since the process may be on its way
// out afterwards.
void TerminalPresets::SaveAndReboot() {
    SavePresetNumToRegistry(curPreset_);
    context_.engine.SaveAndReboot(context_.services.exitProcess);
}

void TerminalPresets::PresetButtonPressActive() {
    engine::QMONEngine& engine = context_.engine;
    ui::Dialogs& dialogs = *context_.services.dialogs;
    // Saving comes first, so answering No below still leaves the preset stored, and an exception
    // here skips the question and the success message.
    context_.models.presets->SavePresetToConfig(curPreset_);
    const bool setupPending = engine.CMOS().IsDirty();
    // Changed clocks count only if they also need a reboot. With clocks waiting, a No ends
    // quietly; with just setup changes pending, a No goes on to the success message.
    const bool clocksWait =
        context_.models.burnIn->IsDirty() && context_.models.burnIn->IsRebootRequired();
    // The reboot is offered once: a No is not asked again for the burn-in clocks.
    if (setupPending || clocksWait) {
        if (dialogs.AskYesNo(_("Save and Reboot"), _(kRebootQuestion))) {
            SaveAndReboot();
            return;
        }
        if (clocksWait) {
            return;
        }
    }
    dialogs.ShowInformation("QMON", _("Preset Saved Successfully"));
}

// Writes the board's first-run temperatures into an existing preset file. An unreadable
// "ConfigFile" value or a missing file returns early with the initial-run flag untouched.
void TerminalPresets::InitPresetSettings() {
    engine::QMONEngine& engine = context_.engine;
    // A preset file that is not there is not made up from the first-run temperatures alone:
    // it stays missing (and is reported when a preset is used) and the first run waits.
    std::string file;
    try {
        file = platform::SystemRegistry().GetString(platform::kAppKey, "ConfigFile");
    } catch (const std::exception&) {
        return;
    }
    if (!std::filesystem::exists(file)) {
        return;
    }
    context_.models.presets->InitPresetSettingsToConfig(engine.traits().firstRunTemps);
    // Cleared last: if writing the presets throws, the flag stays set.
    engine.ClearInitialRunFlag();
}

void TerminalPresets::TerminalUpdate() {
    context_.cooling->ReloadFromModel();
    tuning::BurnIn& burnIn = *context_.models.burnIn;
    TerminalTuning& tuning = *context_.tuning;
    // The boxes show the choices a save would write, greyed when burn-in is off (the
    // firmware then starts the clocks at their defaults).
    const bool enabled = burnIn.IsBurnInEnabled();
    // The order must match the combo indexes used in the loop: 0 FSB, 1 PCIe, 2 PCI.
    const std::string values[] = {TerminalTuning::ShownFsb(burnIn.GetfsbQuestionValue()),
                                  burnIn.GetpcieQuestionValue(), burnIn.GetpciQuestionValue()};
    for (int index = 0; index < 3; ++index) {
        ui::CBox* combo = tuning.burnInCombo(index);
        if (combo == nullptr) {
            continue; // the PCI clock of "KR77220W" is a readout
        }
        combo->SetValue(values[index]);
        if (enabled) {
            // Live whatever page is shown: boxes greyed by an earlier preset without burn-in
            // would otherwise stay greyed while burn-in is on. The render below puts the
            // controls of pages not shown back beneath the canvas.
            combo->Enable();
        } else {
            combo->Grey();
        }
        // Taken after SetValue, so the loaded choice becomes the one a rollback returns to, not
        // the choice shown before.
        combo->SetRollbackValue();
    }
    context_.terminal.RenderContent(context_.terminal.page());
}

} // namespace qmon::windows
