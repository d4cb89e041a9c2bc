// The terminal's preset side on the virtual board, offscreen: Store Tune, the first-run
// initialisation of the preset file, the power-stepping switch and the update after a preset.

#include "terminal_test_support.h"

#include "board/cli/board_cli.h"
#include "cooling/cooling.h"
#include "cooling/cooling_constants.h"
#include "cooling/temp.h"
#include "engine/cmos.h"
#include "engine/engine_constants.h"
#include "engine/uqi.h"
#include "platform/atomic_file.h"
#include "tuning/burn_in.h"
#include "tuning/presets.h"
#include "windows/terminal_cooling.h"
#include "windows/terminal_presets.h"
#include "windows/terminal_tuning.h"

#include <QComboBox>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace qmon::app::testing {
namespace {

using TerminalPresetsTest = AppHarness;

std::string PresetFileText(const std::string& workDir) {
    return platform::ReadWholeFile(workDir + "/QMON.ini");
}

// The lines of one section of the preset file.
std::string Section(const std::string& text, const std::string& name) {
    const std::size_t start = text.find("[" + name + "]");
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find("\n[", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool LoadPresetWritten(platform::Registry& registry) {
    try {
        registry.GetString(platform::kAppKey, "LoadPreset");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void OpenTune(Application& a) {
    ClickTag(*a.terminal()->canvas(), "TUNE_TAB");
    ASSERT_TRUE(SlideEnded(*a.terminal()));
}

TEST_F(TerminalPresetsTest, FirstStartInitialisesThePresetFileOnceAndClearsTheFlag) {
    const std::string shipped = PresetFileText(workDir());
    StartOk();
    EXPECT_EQ(registry().GetDword(platform::kAppKey, "InitialRunFlag"), 0u);
    const std::string initialised = PresetFileText(workDir());
    EXPECT_NE(initialised, shipped);
    app.reset();
    // Stored by hand between the starts: a second start must leave it alone.
    platform::WriteFileAtomically(workDir() + "/QMON.ini", initialised + "\n# kept\n");
    StartOk();
    EXPECT_EQ(PresetFileText(workDir()), initialised + "\n# kept\n");
}

TEST_F(TerminalPresetsTest, StoreTuneWithoutPendingChangesWritesThePresetOnly) {
    Application& a = StartOk();
    OpenTune(a);
    // Zone A one degree up, then stored as preset 2.
    const windows::TerminalCooling::Zone& zoneA =
        a.terminal()->cooling().zone(windows::TerminalCooling::kZoneA);
    ClickTag(*a.terminal()->canvas(), "ZONE_A_TAB_event");
    const QPoint arrow = zoneA.low->UpButton()->rect().center();
    SendMouse(zoneA.low->UpButton(), QEvent::MouseButtonPress, arrow);
    SendMouse(zoneA.low->UpButton(), QEvent::MouseButtonRelease, arrow);
    const int low = zoneA.low->SpinBox()->value();
    ui::TBox& number = *a.terminal()->presets().presetBox();
    const QPoint up = number.UpButton()->rect().center();
    SendMouse(number.UpButton(), QEvent::MouseButtonPress, up);
    SendMouse(number.UpButton(), QEvent::MouseButtonRelease, up);
    ASSERT_EQ(a.terminal()->presets().curPreset(), 2);
    const std::string before = Section(PresetFileText(workDir()), "preset two");

    ClickTag(*a.terminal()->canvas(), "STORE_TUNE_BTN");
    ASSERT_FALSE(dialogs.History().empty());
    EXPECT_EQ(dialogs.History().back().kind, "information");
    EXPECT_EQ(dialogs.History().back().text, "Preset Saved Successfully");
    const std::string after = Section(PresetFileText(workDir()), "preset two");
    EXPECT_FALSE(after.empty());
    EXPECT_NE(after.find("temp2templow = " + std::to_string(low)), std::string::npos) << after;
    EXPECT_FALSE(LoadPresetWritten(registry()));
    EXPECT_TRUE(exits.empty());
}

TEST_F(TerminalPresetsTest, StoreTuneWithAPendingQuestionAsksToRebootAndYesStoresTheNumber) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Application& a = StartOk();
        OpenTune(a);
        ClickTag(*a.terminal()->canvas(), "MEMORY_TAB_event");
        ui::CBox& box = *a.terminal()->tuning().rows(windows::TuningPage::Memory).combos.at(2);
        std::string other;
        for (int i = 0; i < box.Combo()->count() && other.empty(); ++i) {
            if (box.Combo()->itemText(i).toStdString() != box.EntryText()) {
                other = box.Combo()->itemText(i).toStdString();
            }
        }
        ASSERT_TRUE(ChooseInCombo(box, other));
        dialogs.PushAnswer(yes);
        const std::size_t shown = dialogs.History().size();
        ClickTag(*a.terminal()->canvas(), "STORE_TUNE_BTN");
        const auto history = dialogs.History();
        ASSERT_GT(history.size(), shown);
        EXPECT_EQ(history[shown].kind, "yesno");
        EXPECT_EQ(history[shown].title, "Save and Reboot");
        if (yes) {
            EXPECT_EQ(registry().GetString(platform::kAppKey, "LoadPreset"), "1");
            EXPECT_EQ(exits, std::vector<int>{0});
            EXPECT_TRUE(BoardRebootPending(boardDir()));
        } else {
            EXPECT_EQ(history.back().text, "Preset Saved Successfully");
            EXPECT_FALSE(LoadPresetWritten(registry()));
            EXPECT_TRUE(exits.empty());
        }
        app.reset();
    }
}

TEST_F(TerminalPresetsTest, APresetLoadedFromTheMainWindowReloadsTheZoneBoxes) {
    Application& a = StartOk();
    OpenTune(a);
    const windows::TerminalCooling::Zone& zoneA =
        a.terminal()->cooling().zone(windows::TerminalCooling::kZoneA);
    ClickTag(*a.monitor()->canvas(), "PRESET_BURNIN_HIGH");
    for (const auto& shown : dialogs.History()) {
        ADD_FAILURE() << shown.kind << ": " << shown.text;
    }
    EXPECT_EQ(zoneA.low->SpinBox()->value(),
              zoneA.temp->GetTempLow(engine::TEMP_TYPE_ABSOLUTE).AsInteger());
    EXPECT_EQ(zoneA.all->SpinBox()->value(),
              zoneA.temp->GetTempAllOn(engine::TEMP_TYPE_ABSOLUTE).AsInteger());
    // The preset's values are the new rollback points: Cancel Changes keeps them.
    const int low = zoneA.low->SpinBox()->value();
    dialogs.PushAnswer(true);
    ClickTag(*a.terminal()->canvas(), "SAVE_CANCEL_CHANGES_BTN");
    EXPECT_EQ(zoneA.low->SpinBox()->value(), low);
}

TEST_F(TerminalPresetsTest, ThePowerSteppingSwitchSetsThePendingValue) {
    Application& a = StartOk();
    engine::CMOSQuestion& klov = a.engine().CMOS().Question(engine::KLOV_UQI);
    const std::uint32_t first = klov.QuestionGUIValue;
    ui::Button& check = *a.terminal()->presets().powerSteppingCheck();
    EXPECT_EQ(check.currentstate() == ui::ButtonState::active, first == 0);
    ClickTag(*a.terminal()->canvas(), "PREF_TAB");
    ASSERT_TRUE(SlideEnded(*a.terminal()));
    ClickTag(*a.terminal()->canvas(), "KLOV_CHECKBOX");
    EXPECT_EQ(klov.QuestionGUIValue.load(), first == 0 ? 1u : 0u);
    ClickTag(*a.terminal()->canvas(), "KLOV_CHECKBOX");
    EXPECT_EQ(klov.QuestionGUIValue.load(), first);
    GrabForPeople(*a.terminal(), "terminal-preferences-full");
}

TEST_F(TerminalPresetsTest, ToolTipsOffAtStartStayOffAndTheSwitchTurnsThemOn) {
    registry().SetValue(platform::kAppKey, "TOOLTIPSFLAG", std::uint32_t{1});
    Application& a = StartOk();
    ui::Button& check = *a.terminal()->presets().toolTipsCheck();
    EXPECT_EQ(check.currentstate(), ui::ButtonState::active);
    EXPECT_EQ(registry().GetDword(platform::kAppKey, "TOOLTIPSFLAG"), 1u);
    ClickTag(*a.terminal()->canvas(), "PREF_TAB");
    ASSERT_TRUE(SlideEnded(*a.terminal()));
    ClickTag(*a.terminal()->canvas(), "TOOL_TIPS_CHECKBOX");
    EXPECT_EQ(registry().GetDword(platform::kAppKey, "TOOLTIPSFLAG"), 0u);
}

// The terminal is built once the main window shows: its failure ends the program there, with
// the interface stage's box.
TEST_F(TerminalPresetsTest, WithoutTheToolTipsValueTheInterfaceCannotBeBuilt) {
    registry().DeleteValue(platform::kAppKey, "TOOLTIPSFLAG");
    const StartupResult result = Start();
    ASSERT_TRUE(result.app);
    EXPECT_EQ(result.app->terminal(), nullptr);
    EXPECT_EQ(exits, std::vector<int>{0});
    ASSERT_FALSE(dialogs.History().empty());
    EXPECT_EQ(dialogs.History().back().text,
              "An unexpected error occurred while initializing the interface.");
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "An error occurred while reading Tool Tips Flag from registry"),
              lines.end());
}

// The burn-in preset "high" of the preset file, rewritten with burn-in `on` and `pcie` as its
// PCI Express clock.
void EditHighPreset(const std::string& workDir, bool on, const std::string& pcie) {
    std::string text = PresetFileText(workDir);
    const std::size_t start = text.find("[preset high]");
    ASSERT_NE(start, std::string::npos);
    const auto replaceInSection = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from, start);
        const std::size_t next = text.find("\n[", start + 1);
        ASSERT_TRUE(at != std::string::npos && (next == std::string::npos || at < next)) << from;
        text.replace(at, from.size(), to);
    };
    replaceInSection("bimode = 0", on ? "bimode = 1" : "bimode = 0");
    replaceInSection("pciemode = 100 MHz", "pciemode = " + pcie);
    platform::WriteFileAtomically(workDir + "/QMON.ini", text);
}

TEST_F(TerminalPresetsTest, APresetLoadedRightAfterApplyNowShowsItsBurnInClocksInLiveBoxes) {
    MakeBoard("DB75220B");
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    OpenTune(a);
    ClickTag(*terminal.canvas(), "BUS_TAB_event");
    ui::CBox* pcie = terminal.tuning().burnInCombo(tuning::PCIE_FREQUENCY);
    ASSERT_NE(pcie, nullptr);
    const std::string clock = OtherChoice(*pcie);
    EditHighPreset(workDir(), true, clock);
    ClickTag(*terminal.canvas(), "APPLY_NOW_BTN");
    ASSERT_TRUE(dialogs.History().empty());

    ClickTag(*a.monitor()->canvas(), "PRESET_BURNIN_HIGH");
    for (const auto& shown : dialogs.History()) {
        ADD_FAILURE() << shown.kind << ": " << shown.text;
    }
    EXPECT_EQ(pcie->EntryText(), clock);
    EXPECT_FALSE(pcie->IsGreyed());
    for (int index : {tuning::FSB_FREQUENCY, tuning::PCI_FREQUENCY}) {
        ui::CBox* box = terminal.tuning().burnInCombo(index);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->IsGreyed()) << index;
    }
    // The preset's clock is the new rollback point: Cancel Changes keeps it.
    dialogs.PushAnswer(true);
    ClickTag(*terminal.canvas(), "SAVE_CANCEL_CHANGES_BTN");
    EXPECT_EQ(pcie->EntryText(), clock);
}

void NoErrorShown(const ui::ScriptedDialogs& dialogs) {
    for (const auto& shown : dialogs.History()) {
        EXPECT_NE(shown.kind, "error") << shown.text;
    }
}

// Whether the pointer reaches the box's control at its centre (a greyed box lies beneath the
// canvas, which shows its greyed picture instead).
bool Reachable(ui::CBox& box) {
    QWidget* control = box.Control();
    if (control == nullptr || control->parentWidget() == nullptr) {
        return false;
    }
    QWidget* under = control->parentWidget()->childAt(control->geometry().center());
    return under != nullptr && (under == control || control->isAncestorOf(under));
}

// The terminal's pages are drawn when it first opens: what a preset changed before that is
// what they show. The terminal itself is built by the event loop once the main window shows,
// or at once when it is asked for before that (false: the preset comes before the terminal
// exists).
class TerminalPresetsBuiltTest : public AppHarness, public ::testing::WithParamInterface<bool> {};

TEST_P(TerminalPresetsBuiltTest, APresetLoadedBeforeTheTerminalFirstOpensIsWhatItsPagesShow) {
    Application& a = StartOk(GetParam());
    const auto zoneOnBoard = [this] {
        board::Session session(boardDir(), false);
        return session.state().zones[1]; // zone A
    };
    const board::ZoneState before = zoneOnBoard();
    ClickTag(*a.monitor()->canvas(), "PRESET_BURNIN_HIGH");
    NoErrorShown(dialogs);
    const board::ZoneState loaded = zoneOnBoard();
    ASSERT_NE(loaded.low, before.low);

    OpenTune(a);
    ClickTag(*a.terminal()->canvas(), "ZONE_A_TAB_event");
    const windows::TerminalCooling::Zone& zoneA =
        a.terminal()->cooling().zone(windows::TerminalCooling::kZoneA);
    EXPECT_EQ(zoneA.low->SpinBox()->value(), loaded.low);
    EXPECT_EQ(zoneA.high->SpinBox()->value(),
              loaded.low + static_cast<int>(std::trunc(loaded.range)));
    EXPECT_EQ(zoneA.all->SpinBox()->value(), loaded.allOn);
}

INSTANTIATE_TEST_SUITE_P(Start, TerminalPresetsBuiltTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "AtStart" : "OnDemand";
                         });

TEST_F(TerminalPresetsTest, GreyedClockBoxesComeBackLiveWithAPresetThatTurnsBurnInOn) {
    MakeBoard("DB75220B");
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    OpenTune(a);
    ClickTag(*terminal.canvas(), "BUS_TAB_event");
    const auto boardClock = [this] {
        board::Session session(boardDir(), false);
        return session.state().clock.current;
    };
    std::vector<ui::CBox*> boxes;
    for (int index : {tuning::FSB_FREQUENCY, tuning::PCIE_FREQUENCY, tuning::PCI_FREQUENCY}) {
        boxes.push_back(terminal.tuning().burnInCombo(index));
        ASSERT_NE(boxes.back(), nullptr);
        EXPECT_TRUE(Reachable(*boxes.back())) << index;
    }
    const auto clock = boardClock();
    // Greyed as an update with burn-in off leaves them (on this free-running clock a preset
    // without burn-in waits for a reboot, so the update is sent here).
    a.models().burnIn->DisableBurnIn();
    a.engine().MessageHandler(engine::DATA_CHANGE, engine::PRESET);
    for (ui::CBox* box : boxes) {
        ASSERT_TRUE(box->IsGreyed());
        EXPECT_FALSE(Reachable(*box));
    }

    // Burn-in on, loaded from the main window while the cooling page is shown: live again on
    // the bus page with the preset's clock; a clock picked with the pointer reaches the board
    // with Apply Now.
    ClickTag(*terminal.canvas(), "COOLING_TAB_event");
    const std::string pcieClock = OtherChoice(*boxes[tuning::PCIE_FREQUENCY]);
    EditHighPreset(workDir(), true, pcieClock);
    ClickTag(*a.monitor()->canvas(), "PRESET_BURNIN_HIGH");
    NoErrorShown(dialogs);
    ASSERT_TRUE(a.models().burnIn->IsBurnInEnabled());
    for (ui::CBox* box : boxes) {
        EXPECT_FALSE(Reachable(*box)) << "a control of a page not shown stays hidden";
    }
    ClickTag(*terminal.canvas(), "BUS_TAB_event");
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_FALSE(boxes[i]->IsGreyed()) << i;
        EXPECT_TRUE(Reachable(*boxes[i])) << i;
    }
    EXPECT_EQ(boxes[tuning::PCIE_FREQUENCY]->EntryText(), pcieClock);
    ui::CBox& fsb = *boxes[tuning::FSB_FREQUENCY];
    const std::string fsbClock = OtherChoice(fsb);
    ASSERT_TRUE(ChooseInCombo(fsb, fsbClock));
    ClickTag(*terminal.canvas(), "APPLY_NOW_BTN");
    NoErrorShown(dialogs);
    const auto applied = boardClock();
    EXPECT_NE(applied[tuning::FSB_FREQUENCY], clock[tuning::FSB_FREQUENCY]);
    EXPECT_NE(applied[tuning::PCIE_FREQUENCY], clock[tuning::PCIE_FREQUENCY]);
    GrabForPeople(terminal, "terminal-bus-burn-in-live");
}

TEST_F(TerminalPresetsTest, OnAKR77220WAPresetWithBurnInOffUpdatesTheTerminalWithoutError) {
    MakeBoard("KR77220W");
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    OpenTune(a);
    ClickTag(*terminal.canvas(), "BUS_TAB_event");
    // The PCI clock of this board is a readout, not a box.
    EXPECT_EQ(terminal.tuning().burnInCombo(tuning::PCI_FREQUENCY), nullptr);
    ClickTag(*terminal.canvas(), "APPLY_NOW_BTN");
    std::vector<std::string> choices;
    for (int index : {tuning::FSB_FREQUENCY, tuning::PCIE_FREQUENCY}) {
        ASSERT_NE(terminal.tuning().burnInCombo(index), nullptr);
        EXPECT_TRUE(Reachable(*terminal.tuning().burnInCombo(index))) << index;
        choices.push_back(terminal.tuning().burnInCombo(index)->EntryText());
    }
    const auto clockBefore = [this] {
        board::Session session(boardDir(), false);
        return session.state().clock.current;
    }();
    ClickTag(*a.monitor()->canvas(), "PRESET_BURNIN_HIGH");
    for (const auto& shown : dialogs.History()) {
        ADD_FAILURE() << shown.kind << ": " << shown.text;
    }
    EXPECT_FALSE(a.models().burnIn->IsBurnInEnabled());
    // The clock boxes are greyed where they stand, out of the pointer's reach, their choices
    // and the board's clock untouched.
    for (int index : {tuning::FSB_FREQUENCY, tuning::PCIE_FREQUENCY}) {
        ui::CBox* box = terminal.tuning().burnInCombo(index);
        EXPECT_TRUE(box->IsGreyed()) << index;
        EXPECT_FALSE(Reachable(*box)) << index;
        EXPECT_EQ(box->EntryText(), choices[static_cast<std::size_t>(index)]) << index;
    }
    board::Session session(boardDir(), false);
    EXPECT_EQ(session.state().clock.current, clockBefore);
    GrabForPeople(terminal, "terminal-bus-burn-in-greyed");
}

// A unit that cannot be stored (the registry refuses every write) is not switched to: the
// user is told, the unit set stays on Celsius and the zone boxes keep the board's values.
TEST_F(TerminalPresetsTest, AUnitThatCannotBeStoredIsReportedAndNotShown) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "PREF_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    const windows::TerminalCooling::Zone& zoneA =
        terminal.cooling().zone(windows::TerminalCooling::kZoneA);
    const auto unitBefore = terminal.cooling().unitSet()->active();
    // Every write takes the registry's lock file first; a directory in its place fails it.
    const std::string lock = workDir() + "/registry.reg.lock";
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    ClickTag(*terminal.canvas(), "PREF_FAHRENHEIT_BUTTON");
    std::filesystem::remove(lock);

    ASSERT_FALSE(dialogs.History().empty());
    EXPECT_EQ(dialogs.History().back().kind, "error");
    EXPECT_EQ(registry().GetDword(platform::kAppKey, "CelsiusFlag"), 1u);
    EXPECT_TRUE(a.models().cooling->GetCelsiusFlag());
    EXPECT_EQ(terminal.cooling().unitSet()->active(), unitBefore);
    board::Session session(boardDir(), false);
    const board::ZoneState held =
        session.state().zones.at(static_cast<std::size_t>(*zoneA.temp->VornixID));
    EXPECT_EQ(zoneA.low->SpinBox()->value(), held.low);
    EXPECT_EQ(zoneA.all->SpinBox()->value(), held.allOn);
}

// What a preset leaves in the burn-in boxes is what Save and Reboot writes: with the
// front-side bus changed by hand, each preset is loaded, saved with a restart and the board
// powered on; it starts with the clock mode and front-side bus that the boxes showed.
TEST_F(TerminalPresetsTest, TheBoardStartsWithTheClocksAPresetShowed) {
    const char* const buttons[] = {"PRESET_ONE_BUTTON",    "PRESET_TWO_BUTTON",
                                   "PRESET_THREE_BUTTON",  "PRESET_BURNIN_LOW",
                                   "PRESET_BURNIN_MEDIUM", "PRESET_BURNIN_HIGH"};
    for (const char* button : buttons) {
        SCOPED_TRACE(button);
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(board::RunBoardCli({"create", boardDir(), "--profile", "KR77220W", "--replace"},
                                     out, err),
                  0)
            << err.str();
        exits.clear();
        Application& a = StartOk();
        windows::Terminal& terminal = *a.terminal();
        OpenTune(a);
        ClickTag(*terminal.canvas(), "BUS_TAB_event");
        ui::CBox& fsb = *terminal.tuning().burnInCombo(tuning::FSB_FREQUENCY);
        const std::string fastest = fsb.Combo()->itemText(fsb.Combo()->count() - 1).toStdString();
        ASSERT_NE(fastest, fsb.EntryText());
        ASSERT_TRUE(ChooseInCombo(fsb, fastest));

        ClickTag(*a.monitor()->canvas(), button);
        NoErrorShown(dialogs);
        const std::string shown = fsb.EntryText();
        const bool burnInShown = !fsb.IsGreyed();
        dialogs.PushAnswer(true);
        ClickTag(*terminal.canvas(), "SAVE_REBOOT_BTN");
        ASSERT_EQ(exits, std::vector<int>{0});
        app.reset();

        ASSERT_EQ(board::RunBoardCli({"--board", boardDir(), "power-on"}, out, err), 0)
            << err.str();
        board::Session session(boardDir(), false);
        const auto& clock = session.state().clock;
        EXPECT_EQ(clock.mode, burnInShown ? tuning::MODE_FREE : tuning::MODE_DEFAULT);
        EXPECT_EQ(std::to_string(static_cast<int>(clock.current[tuning::FSB_FREQUENCY])), shown);
    }
}

} // namespace
} // namespace qmon::app::testing
