// The terminal's processor, memory and bus pages on the virtual board, offscreen: the rows
// each board shows, choices, Save and Reboot, Cancel Changes, Restore Defaults and Apply
// Now, checked against what the board holds.

#include "terminal_test_support.h"

#include "board/cli/board_cli.h"
#include "cooling/temp.h"
#include "engine/cmos.h"
#include "engine/uqi.h"
#include "platform/atomic_file.h"
#include "screens/tune_pages.h"
#include "tuning/burn_in.h"
#include "ui/button.h"
#include "windows/terminal_cooling.h"
#include "windows/terminal_tuning.h"

#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qmon::app::testing {
namespace {

using engine::Uqi;
using windows::TuningPage;
namespace u = engine;

using TerminalTuningTest = AppHarness;

// The rows keep pointers to their questions but not the ids, so each pointer is searched for among
// the values of the model's id table. The result follows row order, not id order, which lets the
// tests compare both the set and the sequence of rows. A row whose question is not in the table
// adds nothing, and the comparison then fails on the length.
std::vector<Uqi> RowQuestions(Application& a, TuningPage page) {
    std::vector<Uqi> uqis;
    const engine::CMOS& cmos = a.engine().CMOS();
    for (const engine::CMOSQuestion* question : a.terminal()->tuning().rows(page).questions) {
        for (const auto& [uqi, owned] : cmos.QuestionDicts.UQIDict) {
            if (owned.get() == question) {
                uqis.push_back(uqi);
            }
        }
    }
    return uqis;
}

// Opens the terminal on a tune sub-tab with real clicks.
void ShowTunePage(Application& a, const char* subTab) {
    // The main tab opens the drawer and the sub-tab is clicked once the slide has ended. `subTab`
    // is the bare key: "CPU_TAB" becomes a click on "CPU_TAB_event". A failed assertion in here
    // ends this helper but not the calling test, which goes on without the sub-tab having been
    // clicked.
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "TUNE_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    ClickTag(*terminal.canvas(), std::string(subTab) + "_event");
}

// Runs the board's own command line on the directory, in this process. After a Save and Reboot
// this clears the board's pending reboot, so the next StartOk() meets a restarted board. The
// command's error text is shown if its exit code is not 0.
void PowerOn(const std::string& boardDir) {
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(board::RunBoardCli({"--board", boardDir, "power-on"}, out, err), 0) << err.str();
}

// One board and the rows expected on it. The id lists are compared in order, so they must be
// written from the first row to the last; an empty list means that the page has no question rows.
struct RowsCase {
    const char* name;
    const char* profile;
    // Replaces the profile's processor line when set.
    const char* processorInfo;
    std::vector<Uqi> cpu;
    std::vector<Uqi> memory;
    std::vector<Uqi> bus;
    // True where the PCI clock is shown as a status gauge in place of a burn-in combo box. The
    // test expects exactly one of the two on each board.
    bool pciReadout;
};

// Combines the application harness with a RowsCase parameter, so each case runs as a test of its
// own with a fresh fixture.
class TerminalRowsTest : public AppHarness, public ::testing::WithParamInterface<RowsCase> {};

// Works in three steps: the row ids of each page, the text and choice drawn in each row, and last
// the model's dirtiness check, which is probed by changing the on-screen values directly, without
// going through the boxes.
TEST_P(TerminalRowsTest, EachBoardShowsItsQuestionsAndTheModelWatchesOnlyThose) {
    const RowsCase& c = GetParam();
    // The processor can't be changed on a running board, so the edited profile is written first
    // and the board is made from it. With "info = ardane" in place of "info = unlocked ardane" the
    // same board is expected to lose its multiplier row.
    if (c.processorInfo != nullptr) {
        MakeBoard(EditedProfile(workDir(), c.profile, "info = unlocked ardane", c.processorInfo));
    } else {
        MakeBoard(c.profile);
    }
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    // The rows are compared before the drawer is opened: which questions a page has is already
    // settled after the start, while the texts and choices checked further down need the pages to
    // be drawn.
    EXPECT_EQ(RowQuestions(a, TuningPage::Cpu), c.cpu);
    EXPECT_EQ(RowQuestions(a, TuningPage::Memory), c.memory);
    EXPECT_EQ(RowQuestions(a, TuningPage::Bus), c.bus);
    // The "no items" text and the processor rows exclude each other: the widget must be found when
    // the expected list is empty and must be missing otherwise.
    EXPECT_EQ(WidgetTagged(a, "CpuTab", "NO_ITEMS_STR") != nullptr, c.cpu.empty());

    // Each row shows its question's text and current choice.
    ASSERT_TRUE(OpenTheTerminal(terminal));
    for (TuningPage page : {TuningPage::Cpu, TuningPage::Memory, TuningPage::Bus}) {
        const auto& rows = terminal.tuning().rows(page);
        // Questions, texts and combos are parallel lists in which index n is one row. The sizes
        // are asserted first because the loop below indexes the combos by the number of questions.
        ASSERT_EQ(rows.combos.size(), rows.questions.size());
        for (std::size_t n = 0; n < rows.questions.size(); ++n) {
            auto* text = dynamic_cast<ui::TextString*>(rows.texts[n]);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->Text(), windows::StripText(rows.questions[n]->QuestionText()));
            // Without this check a row with no text would pass the comparison above whenever the
            // question's own text was empty too.
            EXPECT_FALSE(text->Text().empty());
            EXPECT_EQ(rows.combos[n]->EntryText(), rows.questions[n]->GetCurrentOptionString());
        }
    }

    // The burn-in controls are there on every board; the PCI clock is a readout on
    // "KR77220W".
    EXPECT_NE(terminal.tuning().burnInCombo(tuning::FSB_FREQUENCY), nullptr);
    EXPECT_NE(terminal.tuning().burnInCombo(tuning::PCIE_FREQUENCY), nullptr);
    EXPECT_EQ(terminal.tuning().burnInCombo(tuning::PCI_FREQUENCY) == nullptr, c.pciReadout);
    EXPECT_EQ(terminal.tuning().pciStatus() != nullptr, c.pciReadout);

    // The model's dirtiness check follows exactly the questions with a row: every question
    // without one may differ from the firmware without making the settings dirty.
    engine::CMOS& cmos = a.engine().CMOS();
    // All ids that have a row on one of the three pages. The checks below use the list both ways:
    // ids in it must count as changes, and ids outside it must not.
    std::vector<Uqi> shown = c.cpu;
    shown.insert(shown.end(), c.memory.begin(), c.memory.end());
    shown.insert(shown.end(), c.bus.begin(), c.bus.end());
    // The four ids are probed on the KR77220W boards, where several have no row because a KR2
    // question stands in their place. On the unlocked board the multiplier is skipped as it has a
    // row, which leaves three ids to probe; on the locked one all four are probed.
    if (c.processorInfo != nullptr || std::string(c.profile) == "KR77220W") {
        for (const Uqi uqi : {u::Set_Processor_Multiplier_UQI, u::MCH_Voltage_Override_UQI,
                              u::FSB_Frequency_Override_UQI, u::FSB_Voltage_Override_UQI}) {
            if (std::find(shown.begin(), shown.end(), uqi) != shown.end()) {
                continue;
            }
            engine::CMOSQuestion& question = cmos.Question(uqi);
            const std::uint32_t stored = question.QuestionCMOSValue;
            // The value needs to differ from the stored one but not to be a valid option, so
            // adding one is enough. It is set back right after the check, so that each id is
            // judged alone.
            question.QuestionGUIValue = stored + 1;
            EXPECT_FALSE(cmos.IsDirty()) << "question " << uqi << " has no row";
            question.QuestionGUIValue = stored;
        }
    }
    for (const Uqi uqi : shown) {
        engine::CMOSQuestion& question = cmos.Question(uqi);
        // The value is put back after each round. Otherwise the first question would keep the
        // model dirty and the following ones would pass without being tested.
        const std::uint32_t before = question.QuestionGUIValue;
        question.QuestionGUIValue = question.QuestionCMOSValue + 1;
        EXPECT_TRUE(cmos.IsDirty()) << "question " << uqi;
        question.QuestionGUIValue = before;
    }
}

// The order is the row order of the memory page and other tests rely on it: they reach the tCL row
// as index 2 of the page's combos and questions. An entry put in before SDRAM_tCL_UQI would make
// them act on another question.
const std::vector<Uqi> kFiveMemory = {u::Memory_Frequency_UQI, u::SDRAM_tRASmin_UQI,
                                      u::SDRAM_tCL_UQI, u::SDRAM_tRCD_UQI, u::SDRAM_tRP_UQI};

// Puts a board's additional memory rows after the five common ones. Memory({u::DDR2_Voltage_UQI})
// therefore expects six rows with the voltage last, at index 5.
std::vector<Uqi> Memory(std::vector<Uqi> extra) {
    std::vector<Uqi> all = kFiveMemory;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
}

// The two KR77220W cases differ in a single row, the processor multiplier, which shows that the
// lock affects this row and no other. The case name becomes part of the test's name, so it must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Boards, TerminalRowsTest,
    ::testing::Values(
        RowsCase{"Constrained742",
                 "DQ74210C",
                 nullptr,
                 {},
                 Memory({u::DDR2_Voltage_UQI}),
                 {u::PCI_Latency_Timer_UQI},
                 false},
        RowsCase{"KR77220WUnlocked",
                 "KR77220W",
                 nullptr,
                 {u::CPU_VID_Value_UQI, u::Set_Processor_Multiplier_UQI, u::CPU_Power_UQI},
                 Memory({u::DDR2_Voltage_UQI, u::MCH_Voltage_Override_KR2_UQI}),
                 {u::PCI_Latency_Timer_UQI, u::FSB_Frequency_Override_KR2_UQI,
                  u::FSB_Voltage_Override_KR2_UQI},
                 true},
        RowsCase{"KR77220WLocked",
                 "KR77220W",
                 "info = ardane",
                 {u::CPU_VID_Value_UQI, u::CPU_Power_UQI},
                 Memory({u::DDR2_Voltage_UQI, u::MCH_Voltage_Override_KR2_UQI}),
                 {u::PCI_Latency_Timer_UQI, u::FSB_Frequency_Override_KR2_UQI,
                  u::FSB_Voltage_Override_KR2_UQI},
                 true},
        RowsCase{"Chipset772OtherOem",
                 "KS77240B",
                 nullptr,
                 {u::CPU_VID_Value_UQI, u::Set_Processor_Multiplier_UQI},
                 kFiveMemory,
                 {u::PCI_Latency_Timer_UQI, u::FSB_Frequency_Override_UQI},
                 false},
        RowsCase{"KR77210WConstrained",
                 "KR77210W",
                 nullptr,
                 {},
                 Memory({u::DDR2_Voltage_UQI}),
                 {},
                 false},
        RowsCase{"Unconstrained752",
                 "DB75220B",
                 nullptr,
                 {u::CPU_VID_Value_UQI, u::Set_Processor_Multiplier_UQI, u::CPU_Power_UQI},
                 Memory({u::DDR2_Voltage_UQI, u::MCH_Voltage_Override_UQI}),
                 {u::PCI_Latency_Timer_UQI, u::FSB_Frequency_Override_UQI},
                 false}),
    [](const auto& test) { return std::string(test.param.name); });

// Every page of the page table opens from its own tab button: the button is lit, the
// terminal shows the page, and the screen carries the page's question texts and warning.
TEST_F(TerminalTuningTest, EachPageOfThePageTableOpensFromItsTab) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ui::Canvas& canvas = *terminal.canvas();
    // The index i serves both as the position in the page table and, through the cast below, as
    // the TuningPage value. The table must therefore list its pages in the order of the enum, or
    // the rows of another page would be compared.
    for (std::size_t i = 0; i < screens::kTunePageCount; ++i) {
        const screens::TunePage& page = screens::kTunePages[i];
        SCOPED_TRACE(page.tag);
        ShowTunePage(a, page.tabKey);
        EXPECT_EQ(terminal.page(), page.tag);
        auto* tab = dynamic_cast<ui::Button*>(WidgetTagged(a, "TuneTab", page.tabKey));
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->currentstate(), ui::ButtonState::active);
        const auto& rows = terminal.tuning().rows(static_cast<TuningPage>(i));
        // With no questions the loop below would run zero times and the page would pass without a
        // text having been compared.
        EXPECT_FALSE(rows.questions.empty()) << "the profile's board shows questions here";
        for (std::size_t n = 0; n < rows.questions.size(); ++n) {
            // Texts are tagged by page word and row number, counted from zero: the first row's key
            // is the word followed by "_0_TEXT".
            const std::string key = std::string(page.word) + "_" + std::to_string(n) + "_TEXT";
            const auto item = ItemWithTag(canvas, key);
            ASSERT_TRUE(item.has_value()) << key;
            EXPECT_EQ(item->text, windows::StripText(rows.questions[n]->QuestionText())) << key;
        }
        // A null key marks a page that has no warning to look for.
        if (page.warningKey != nullptr) {
            EXPECT_TRUE(ItemWithTag(canvas, page.warningKey).has_value());
        }
    }
}

TEST_F(TerminalTuningTest, TheKR77220WReadoutShowsTheBoardsPciClock) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ShowTunePage(a, "BUS_TAB");
    ui::Gauge* status = terminal.tuning().pciStatus();
    ASSERT_NE(status, nullptr);
    board::Session session(boardDir(), false);
    // Element 2 of the board's current clocks is the PCI clock; element 0, used by the Apply Now
    // test, is the front-side bus. It is read from the board's directory in a session of its own,
    // so the gauge is checked against a source outside the application.
    const double pci = session.state().clock.current[2];
    EXPECT_GT(pci, 0);
    // Both sides are cut to whole numbers before they are compared, so a gauge at 33.3 would match
    // a board clock of 33.9. The check above that the clock is greater than zero keeps two zeros
    // from passing as a match.
    EXPECT_EQ(static_cast<long>(status->State().value.Real()), static_cast<long>(pci));
    GrabForPeople(terminal, "terminal-bus");
}

// A choice goes into the question's on-screen value at once, without a save. Moving between
// sub-tabs must keep it, while a click on a main tab must drop it and bring back both the text and
// the value noted at the start.
TEST_F(TerminalTuningTest, AMemoryChoiceSurvivesTheBusPageAndAMainTabSetsItBack) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    engine::CMOSQuestion& tcl = a.engine().CMOS().Question(u::SDRAM_tCL_UQI);
    const std::uint32_t stored = tcl.QuestionGUIValue;
    ShowTunePage(a, "MEMORY_TAB");
    ui::CBox& box = *terminal.tuning().rows(TuningPage::Memory).combos.at(2);
    const std::string first = box.EntryText();
    const std::string other = OtherChoice(box);
    ASSERT_TRUE(ChooseInCombo(box, other));
    EXPECT_EQ(box.EntryText(), other);
    EXPECT_EQ(tcl.GetCurrentOptionString(), other);
    GrabForPeople(terminal, "terminal-memory");

    ClickTag(*terminal.canvas(), "BUS_TAB_event");
    ClickTag(*terminal.canvas(), "MEMORY_TAB_event");
    EXPECT_EQ(box.EntryText(), other);
    EXPECT_EQ(tcl.GetCurrentOptionString(), other);

    ClickTag(*terminal.canvas(), "PREF_TAB");
    EXPECT_EQ(box.EntryText(), first);
    EXPECT_EQ(tcl.QuestionGUIValue.load(), stored);
}

// Follows one choice through its whole path: box, on-screen value, the board's Setup variable,
// power-on, and the box of a second application. The board is read through sessions of its own, so
// a value that merely stayed in the first application can't satisfy the checks.
TEST_F(TerminalTuningTest, SaveAndRebootWritesTheChoiceThatTheNextStartShows) {
    Application& first = StartOk();
    ShowTunePage(first, "MEMORY_TAB");
    ui::CBox& box = *first.terminal()->tuning().rows(TuningPage::Memory).combos.at(2);
    const std::uint32_t before = BoardSetupValue(boardDir(), u::SDRAM_tCL_UQI);
    const std::string chosen = OtherChoice(box);
    ASSERT_TRUE(ChooseInCombo(box, chosen));
    const std::uint32_t value = first.engine().CMOS().Question(u::SDRAM_tCL_UQI).QuestionGUIValue;
    // The later check of the written value means something only if the choice really differs from
    // what the board held before.
    ASSERT_NE(value, before);

    // The answer must be queued before the click, because the yes/no question comes up and is
    // answered while the click is being handled.
    dialogs.PushAnswer(true);
    ClickTag(*first.terminal()->canvas(), "SAVE_REBOOT_BTN");
    ASSERT_EQ(dialogs.History().back().kind, "yesno");
    EXPECT_EQ(dialogs.History().back().title, "Orvane(R) Halvoria");
    // The harness records the requested exit here: exactly one, with code 0. The test process
    // itself goes on, which is why the application is still there to be taken down below.
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(BoardSetupValue(boardDir(), u::SDRAM_tCL_UQI), value);
    EXPECT_TRUE(BoardRebootPending(boardDir()));

    // The first application must be gone before the board is powered on and started again. `first`
    // and `box` refer into it and must not be used from here on.
    app.reset();
    PowerOn(boardDir());
    EXPECT_FALSE(BoardRebootPending(boardDir()));
    Application& second = StartOk();
    EXPECT_EQ(second.engine().CMOS().Question(u::SDRAM_tCL_UQI).QuestionCMOSValue, value);
    // The pages are drawn when the drawer first opens, so it has to be opened before the box can
    // be asked for its text.
    ASSERT_TRUE(OpenTheTerminal(*second.terminal()));
    EXPECT_EQ(second.terminal()->tuning().rows(TuningPage::Memory).combos.at(2)->EntryText(),
              chosen);
}

TEST_F(TerminalTuningTest, SaveWithNothingChangedSaysSoAndWritesNothing) {
    Application& a = StartOk();
    ShowTunePage(a, "CPU_TAB");
    // Any write of a firmware variable would now fail with an error box.
    platform::WriteFileAtomically(boardDir() + "/faults", "SetVariable = 1\nRebootSystem = 1\n");
    ClickTag(*a.terminal()->canvas(), "SAVE_REBOOT_BTN");
    const auto history = dialogs.History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.back().kind, "information");
    EXPECT_EQ(history.back().title, "Save and Reboot");
    EXPECT_EQ(history.back().text,
              "No changes have been made.  Your system does not require a reboot.");
    EXPECT_TRUE(exits.empty());
    EXPECT_FALSE(BoardRebootPending(boardDir()));
}

TEST_F(TerminalTuningTest, CancelChangesAnsweredYesRestoresTheFirstDrawnChoiceAndNoKeepsIt) {
    // Both answers go through the same steps, each in an application of its own. The choice is
    // never saved, so the second round doesn't depend on what was picked in the first.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Application& a = StartOk();
        windows::Terminal& terminal = *a.terminal();
        ShowTunePage(a, "CPU_TAB");
        ui::CBox& box = *terminal.tuning().rows(TuningPage::Cpu).combos.at(0);
        engine::CMOSQuestion& vid = *terminal.tuning().rows(TuningPage::Cpu).questions.at(0);
        const std::string first = box.EntryText();
        const std::uint32_t firstValue = vid.QuestionGUIValue;
        const std::string other = OtherChoice(box);
        ASSERT_TRUE(ChooseInCombo(box, other));
        // Makes sure that the pick reached the model. Otherwise the value check after the cancel
        // would pass with nothing to roll back.
        ASSERT_NE(vid.QuestionGUIValue.load(), firstValue);
        const std::uint32_t chosenValue = vid.QuestionGUIValue;

        dialogs.PushAnswer(yes);
        ClickTag(*terminal.canvas(), "SAVE_CANCEL_CHANGES_BTN");
        EXPECT_EQ(dialogs.History().back().title, "Cancel Changes");
        EXPECT_EQ(box.EntryText(), yes ? first : other);
        EXPECT_EQ(vid.QuestionGUIValue.load(), yes ? firstValue : chosenValue);
        EXPECT_EQ(terminal.page(), "CpuTab");
        if (!yes) {
            GrabForPeople(terminal, "terminal-cpu");
        }
        // Ends this round's application before the loop starts the next; the references taken
        // above end with it.
        app.reset();
    }
}

TEST_F(TerminalTuningTest, RestoreDefaultsRebootsOnlyWhenTheFirmwareDiffered) {
    // First without a difference: the settings are written, no reboot.
    {
        Application& a = StartOk();
        windows::Terminal& terminal = *a.terminal();
        ClickTag(*terminal.canvas(), "PREF_TAB");
        ASSERT_TRUE(SlideEnded(terminal));
        GrabForPeople(terminal, "terminal-preferences");
        dialogs.PushAnswer(true);
        ClickTag(*terminal.canvas(), "RESTORE_DEFAULTS_BTN");
        // The last two entries are read from the end: first the "Confirmation" question, then the
        // message that no reboot was needed. Boxes shown earlier don't matter here.
        const auto history = dialogs.History();
        ASSERT_GE(history.size(), 2u);
        EXPECT_EQ(history[history.size() - 2].title, "Confirmation");
        EXPECT_EQ(history.back().title, "Restore Defaults");
        EXPECT_EQ(history.back().text,
                  "Default settings have been restored.  System did not require a reboot.");
        EXPECT_FALSE(BoardRebootPending(boardDir()));
        app.reset();
    }
    // Then with tCL off its default in the firmware: the default is written and the board
    // reboots.
    std::uint16_t defaultValue = 0;
    // The English text of an option that is not the default: the first option, or the second if
    // the first is the default. The block below gives the probe session its own scope, so it is
    // closed before the command line changes the board.
    std::string offDefault;
    {
        board::Session probe(boardDir(), false);
        const board::QuestionDef* tcl = board::FindQuestion(probe.questions(), u::SDRAM_tCL_UQI);
        ASSERT_NE(tcl, nullptr);
        ASSERT_GE(tcl->options.size(), 2u);
        defaultValue = tcl->defaultValue;
        offDefault = tcl->options[0].value == defaultValue ? tcl->options[1].english
                                                           : tcl->options[0].english;
    }
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(board::RunBoardCli({"--board", boardDir(), "set",
                                  "setup." + std::to_string(u::SDRAM_tCL_UQI), offDefault},
                                 out, err),
              0)
        << err.str();
    // Changing the setting from outside is followed by a power-on, so the application below starts
    // on a board that already runs with the changed value. The assertion after it confirms that
    // the value is still off its default.
    PowerOn(boardDir());
    ASSERT_NE(BoardSetupValue(boardDir(), u::SDRAM_tCL_UQI), defaultValue);

    // The dialog record belongs to the fixture and outlives the application, so it still holds the
    // boxes of the first half. Counting from here shows that one more box came up: the question,
    // with no closing message this time because the board reboots.
    const std::size_t shownBefore = dialogs.History().size();
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "PREF_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    dialogs.PushAnswer(true);
    ClickTag(*terminal.canvas(), "RESTORE_DEFAULTS_BTN");
    EXPECT_EQ(dialogs.History().size(), shownBefore + 1); // only the question
    EXPECT_EQ(BoardSetupValue(boardDir(), u::SDRAM_tCL_UQI), defaultValue);
    EXPECT_TRUE(BoardRebootPending(boardDir()));
    // The memory page shows what was restored.
    EXPECT_EQ(terminal.tuning().rows(TuningPage::Memory).combos.at(2)->EntryText(),
              a.engine().CMOS().Question(u::SDRAM_tCL_UQI).GetCurrentOptionString());
}

// The box goes from `first` to `other`, which is applied, then back to `first`, which is refused.
// Cancel Changes must then show `other`: a successful Apply Now moves the point that a cancel
// returns to, and a refused one leaves it where it was.
TEST_F(TerminalTuningTest, ApplyNowSetsTheClockOfAFreeModeBoardAndARefusalTakesNoRollback) {
    MakeBoard("DB75220B");
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ShowTunePage(a, "BUS_TAB");
    ui::CBox& fsb = *terminal.tuning().burnInCombo(tuning::FSB_FREQUENCY);
    // Opens a new session for each reading, so that every call sees what the board holds at that
    // moment and not an earlier copy.
    const auto boardFsb = [&] {
        board::Session session(boardDir(), false);
        return session.state().clock.current[0];
    };
    const double before = boardFsb();
    const std::string first = fsb.EntryText();
    const std::string other = OtherChoice(fsb);
    ASSERT_TRUE(ChooseInCombo(fsb, other));
    ASSERT_EQ(fsb.EntryText(), other);
    ClickTag(*terminal.canvas(), "APPLY_NOW_BTN");
    const double after = boardFsb();
    EXPECT_NE(after, before);

    // Refused: an error box, the board keeps its clock and Cancel Changes returns to the
    // choice of the last Apply Now that went through.
    platform::WriteFileAtomically(boardDir() + "/faults", "SetRealTimeFreq = 1\n");
    ASSERT_TRUE(ChooseInCombo(fsb, first));
    ClickTag(*terminal.canvas(), "APPLY_NOW_BTN");
    ASSERT_FALSE(dialogs.History().empty());
    EXPECT_EQ(dialogs.History().back().kind, "error");
    EXPECT_EQ(boardFsb(), after);
    dialogs.PushAnswer(true);
    ClickTag(*terminal.canvas(), "SAVE_CANCEL_CHANGES_BTN");
    EXPECT_EQ(fsb.EntryText(), other);
}

// In German the front-side bus step "Default" reads "Standard", and choosing it selects the
// board's default step.
TEST_F(TerminalTuningTest, TheDefaultBusStepIsShownInTheUsersLanguage) {
    // The language and the board are set before the application starts, since the boxes are filled
    // from both.
    SpeakGerman();
    MakeBoard("DB75220B");
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ShowTunePage(a, "BUS_TAB");
    ui::CBox& fsb = *terminal.tuning().burnInCombo(tuning::FSB_FREQUENCY);
    // findText() gives -1 for a missing entry, so these two lines say that the German word is in
    // the list and the English one is not.
    EXPECT_GE(fsb.Combo()->findText("Standard"), 0);
    EXPECT_LT(fsb.Combo()->findText("Default"), 0);
    const std::string other = OtherChoice(fsb);
    // The box must first move away from the default step, or choosing "Standard" would prove
    // nothing. The model's value stays the English "Default" whatever the box shows, so the
    // translation must be undone on the way from the box to the model.
    ASSERT_NE(other, "Standard");
    ASSERT_TRUE(ChooseInCombo(fsb, other));
    ASSERT_NE(a.models().burnIn->GetfsbQuestionValue(), "Default");
    ASSERT_TRUE(ChooseInCombo(fsb, "Standard"));
    EXPECT_EQ(a.models().burnIn->GetfsbQuestionValue(), "Default");
    for (const auto& shown : dialogs.History()) {
        EXPECT_NE(shown.kind, "error") << shown.text;
    }
}

// A board whose clock runs at its defaults cannot take burn-in clocks at once: Apply Now
// says so and what Save and Reboot will do, and the board's clock stays as it was.
TEST_F(TerminalTuningTest, ApplyNowOnABoardThatNeedsARestartSaysSo) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ShowTunePage(a, "BUS_TAB");
    ui::CBox& fsb = *terminal.tuning().burnInCombo(tuning::FSB_FREQUENCY);
    const auto boardClock = [&] {
        board::Session session(boardDir(), false);
        return session.state().clock;
    };
    // A copy of the whole clock state taken before the click. Both the frequencies and the mode
    // are compared with it, so a change of mode alone would be noticed too.
    const auto before = boardClock();
    ASSERT_TRUE(ChooseInCombo(fsb, OtherChoice(fsb)));
    ClickTag(*terminal.canvas(), "APPLY_NOW_BTN");
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History().back().kind, "information");
    EXPECT_EQ(dialogs.History().back().title, "Apply Now");
    EXPECT_NE(dialogs.History().back().text.find("Save and Reboot"), std::string::npos);
    EXPECT_EQ(boardClock().current, before.current);
    EXPECT_EQ(boardClock().mode, before.mode);
}

// Cancel Changes while the fan controller refuses one kind of limit: every other control is
// rolled back, the refusal is told in one box, and each box shows what the board holds.
TEST_F(TerminalTuningTest, CancelChangesRollsBackEveryControlAndTellsWhatFailed) {
    // Each entry names the refused call and tells which limit can still be set back. With
    // SetTempLimit refused, `low` stays one step up and `allOn` returns; with SetAbsoluteLimit
    // refused it is the other way round.
    const struct {
        const char* call;
        bool lowBack;
        bool allOnBack;
    } cases[] = {{"SetTempLimit", false, true}, {"SetAbsoluteLimit", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        Application& a = StartOk();
        windows::Terminal& terminal = *a.terminal();
        ShowTunePage(a, "MEMORY_TAB");
        // The memory choice is a change on a different page that needs no fan controller call. It
        // shows that a refused limit doesn't stop the rest of the rollback.
        ui::CBox& tclBox = *terminal.tuning().rows(TuningPage::Memory).combos.at(2);
        const engine::CMOSQuestion& tcl =
            *terminal.tuning().rows(TuningPage::Memory).questions.at(2);
        const std::uint32_t tclFirst = tcl.QuestionGUIValue;
        ASSERT_TRUE(ChooseInCombo(tclBox, OtherChoice(tclBox)));

        ClickTag(*terminal.canvas(), "ZONE_A_TAB_event");
        const windows::TerminalCooling::Zone& zoneA =
            terminal.cooling().zone(windows::TerminalCooling::kZoneA);
        ASSERT_FALSE(zoneA.locked);
        // Reads the zone from the board by the id its temperature carries, not by the terminal's
        // own zone number, in a new session per call.
        const auto boardZoneA = [&] {
            board::Session session(boardDir(), false);
            return session.state().zones.at(static_cast<std::size_t>(*zoneA.temp->VornixID));
        };
        // Read anew in each round, so a limit that an earlier round left one step up would shift
        // the starting point without upsetting the checks, which are all relative to it.
        const board::ZoneState first = boardZoneA();
        // One click on the up button raises a limit by one, and the assertions below show that the
        // board takes it at once, without Apply Now or a save. Cancel Changes therefore has
        // something to undo on the board itself.
        for (ui::TBox* box : {zoneA.low, zoneA.all}) {
            const QPoint arrow = box->UpButton()->rect().center();
            SendMouse(box->UpButton(), QEvent::MouseButtonPress, arrow);
            SendMouse(box->UpButton(), QEvent::MouseButtonRelease, arrow);
        }
        ASSERT_EQ(boardZoneA().low, first.low + 1);
        ASSERT_EQ(boardZoneA().allOn, first.allOn + 1);

        // The fault is set after the limits were raised, so those calls succeed and the refusal
        // hits the rollback. It is cleared right after the click to keep it out of the readings
        // below and the next round's start.
        platform::WriteFileAtomically(boardDir() + "/faults", std::string(c.call) + " = 7\n");
        const std::size_t shown = dialogs.History().size();
        dialogs.PushAnswer(true);
        ClickTag(*terminal.canvas(), "SAVE_CANCEL_CHANGES_BTN");
        platform::WriteFileAtomically(boardDir() + "/faults", "");

        const auto history = dialogs.History();
        ASSERT_EQ(history.size(), shown + 2) << "the question and one error box";
        EXPECT_EQ(history.back().kind, "error");
        const board::ZoneState after = boardZoneA();
        EXPECT_EQ(after.low, c.lowBack ? first.low : first.low + 1);
        EXPECT_EQ(after.allOn, c.allOnBack ? first.allOn : first.allOn + 1);
        // The boxes must follow the board and not the wanted value: if `low` was 30 and its
        // rollback is refused, both the board and the box show 31.
        EXPECT_EQ(zoneA.low->SpinBox()->value(), after.low);
        EXPECT_EQ(zoneA.all->SpinBox()->value(), after.allOn);
        EXPECT_EQ(tcl.QuestionGUIValue.load(), tclFirst);
        EXPECT_EQ(tclBox.EntryText(), tcl.GetCurrentOptionString());
        EXPECT_TRUE(exits.empty());
        app.reset();
    }
}

} // namespace
} // namespace qmon::app::testing
