// The terminal on the virtual board, offscreen: its slide, page tree and navigation, driven
// with real pointer events.

#include "terminal_test_support.h"

#include "windows/fan_tray.h"
#include "windows/terminal_cooling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmon::app::testing {
namespace {

using TerminalNavigationTest = AppHarness;

// Tags of the drawn pages in render order, outermost first, so back() is the innermost page:
// {"TerminalTray", "TuneTab", "Automatic", "CpuZoneTab"} gives "CpuZoneTab". Pages that exist but
// are not drawn are absent; PageTags() is the call that covers those.
std::vector<std::string> Shown(windows::Terminal& terminal) {
    return terminal.pageManager()->RenderOrderTags();
}

struct StartCase {
    const char* profile;
    // Innermost page expected on the first open; it is the Manual variant where the board starts
    // with its processor fan in manual.
    const char* firstZonePage;
    bool zoneB;
};

class TerminalStartTest : public AppHarness, public ::testing::WithParamInterface<StartCase> {};

// The order matters: all checks of the closed state come before OpenTheTerminal, since opening
// draws the pages and highlights a tab.
TEST_P(TerminalStartTest, StartsClosedOnTheCoolingScreenWithNoTabHighlighted) {
    const StartCase& c = GetParam();
    // The board has to be in place before StartOk, which starts the application on it.
    MakeBoard(c.profile);
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();

    EXPECT_FALSE(terminal.drawerOpen());
    EXPECT_EQ(terminal.loc, 0);
    // Only the tab strip stands above the main window.
    const ui::Point master = a.windowManager().masterloc();
    EXPECT_EQ(terminal.y(), master.y - windows::Terminal::kClosedVisible);
    // Centred on the main window with integer division: for widths 500 and 460 the offset is 20,
    // and a terminal wider than the main window would get a negative offset.
    EXPECT_EQ(terminal.x(), master.x + (a.monitor()->Width() - terminal.Width()) / 2);
    EXPECT_FALSE(terminal.mainTabs()->active().has_value());
    for (const char* key : {"TUNE_TAB", "REPORT_TAB", "PREF_TAB"}) {
        // The cast is unchecked and relies on these three tags belonging to ui::Button widgets. A
        // missing widget stays null through it, so the assertion below still catches that.
        auto* tab = static_cast<ui::Button*>(WidgetTagged(a, "TerminalTray", key));
        ASSERT_NE(tab, nullptr) << key;
        EXPECT_EQ(tab->currentstate(), ui::ButtonState::normal) << key;
    }
    EXPECT_EQ(terminal.terminalButton()->currentstate(), ui::ButtonState::normal);
    // Under the main window only the frame can be seen; the pages below it are not drawn
    // until the drawer opens.
    EXPECT_TRUE(ItemWithTag(*terminal.canvas(), "TERM_OPEN_BTN_event").has_value());
    EXPECT_FALSE(ItemWithTag(*terminal.canvas(), "COOLING_TAB_event").has_value());
    GrabForPeople(terminal, std::string("terminal-closed-") + c.profile);

    // Zone B pages exist exactly where the chipset has zone B.
    const std::vector<std::string> tags = terminal.PageTags();
    // Asked while the drawer is still closed, so this is about pages that exist, not pages shown.
    // Comparing the count with 1 also fails on a page registered twice.
    for (const char* tag : {"ZoneBTab", "ZoneBTabManual"}) {
        EXPECT_EQ(std::count(tags.begin(), tags.end(), tag), c.zoneB ? 1 : 0) << tag;
    }
    ASSERT_TRUE(OpenTheTerminal(terminal));
    // The whole list is compared, so an extra page left drawn or a changed order fails as well as
    // a wrong zone page.
    EXPECT_EQ(Shown(terminal),
              (std::vector<std::string>{"TerminalTray", "TuneTab", "Automatic", c.firstZonePage}));
    EXPECT_EQ(ItemWithTag(*terminal.canvas(), "ZONE_B_TAB_event").has_value(), c.zoneB);
}

// The profile doubles as the test name suffix, so each profile can appear only once here and must
// keep to characters gtest accepts in names.
INSTANTIATE_TEST_SUITE_P(Boards, TerminalStartTest,
                         ::testing::Values(StartCase{"KR77220W", "CpuZoneTab", true},
                                           StartCase{"DP71210A", "CpuZoneTab", false},
                                           // Bressel on STRAYN6E: the processor fan is manual.
                                           StartCase{"DP75230A", "CpuZoneTabManual", true}),
                         [](const auto& test) { return std::string(test.param.profile); });

TEST_F(TerminalNavigationTest, ReportsWhileClosedOpensTheSystemReport) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "REPORT_TAB");
    // Position, loc and drawerOpen() are read only after the slide has ended; during it they could
    // still hold intermediate values.
    ASSERT_TRUE(SlideEnded(terminal));
    EXPECT_TRUE(terminal.drawerOpen());
    // loc indexes Path: 0 is closed and the last entry is fully open, so a Path of 10 entries ends
    // at 9.
    EXPECT_EQ(terminal.loc, static_cast<int>(terminal.Path.size()) - 1);
    const ui::Point master = a.windowManager().masterloc();
    // Fully open, the terminal's bottom row overlaps the main window's top row by one pixel: with
    // master.y 600 and Height() 400, y is 201 and the rows run from 201 to 600.
    EXPECT_EQ(terminal.y(), master.y + 1 - terminal.Height());
    EXPECT_EQ(terminal.height(), terminal.Height());
    EXPECT_EQ(terminal.terminalButton()->currentstate(), ui::ButtonState::active);
    EXPECT_EQ(terminal.mainTabs()->activeButton()->tag(), "REPORT_TAB");
    EXPECT_EQ(terminal.reportTabs()->activeButton()->tag(), "SYSTEM_BUTTON");
    EXPECT_EQ(Shown(terminal),
              (std::vector<std::string>{"TerminalTray", "ReportTab", "SystemButton"}));
}

TEST_F(TerminalNavigationTest, CloseAndReopenShowTheSamePageAndTab) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "REPORT_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    ClickTag(*terminal.canvas(), "PROCESSOR_BUTTON_event");
    const std::vector<std::string> before = Shown(terminal);
    // Moves off the system report that this tab opens with. If the click had no effect, the
    // comparisons below would pass without showing that a chosen page is remembered.
    ASSERT_EQ(before.back(), "ProcessorButton");

    ClickTag(*terminal.canvas(), "TERM_OPEN_BTN_event");
    ASSERT_TRUE(SlideEnded(terminal));
    EXPECT_FALSE(terminal.drawerOpen());
    EXPECT_EQ(terminal.loc, 0);
    EXPECT_FALSE(terminal.mainTabs()->active().has_value());
    // The page is drawn again a moment after closing, unchanged.
    WaitFor([] { return false; }, 300);
    // The predicate above never holds, so the wait runs to its limit and leaves the event loop
    // time for the delayed redraw.
    EXPECT_EQ(Shown(terminal), before);

    ClickTag(*terminal.canvas(), "TERM_OPEN_BTN_event");
    ASSERT_TRUE(SlideEnded(terminal));
    EXPECT_TRUE(terminal.drawerOpen());
    // The remembered tab wins over the default: a first open with the same button lands on
    // TUNE_TAB instead.
    EXPECT_EQ(terminal.mainTabs()->activeButton()->tag(), "REPORT_TAB");
    EXPECT_EQ(Shown(terminal), before);
}

// The fan tray switches the processor fan to manual before the terminal was ever opened:
// the terminal opens on the manual zone page.
// The terminal is built by the event loop once the main window shows, or at once when it is
// asked for before that (false: the switch comes before the terminal exists).
class TerminalNavigationBuiltTest : public AppHarness,
                                    public ::testing::WithParamInterface<bool> {};

TEST_P(TerminalNavigationBuiltTest, AFanModeSwitchedBeforeTheFirstOpenIsTheZonePageShown) {
    Application& a = StartOk(GetParam());
    ClickTag(*a.fanTray()->canvas(), "MANUAL_BUTTON");
    {
        // Reads the mode back from the board itself, where index 0 is the processor fan. The block
        // closes this session before the terminal is used.
        board::Session session(boardDir(), false);
        ASSERT_NE(session.state().fans[0].manual, 0);
    }
    // With the parameter false this call is what builds the terminal, so it must stay below the
    // fan tray click; moved up, both cases would test the same order.
    windows::Terminal& terminal = *a.terminal();
    ASSERT_TRUE(OpenTheTerminal(terminal));
    EXPECT_EQ(Shown(terminal), (std::vector<std::string>{"TerminalTray", "TuneTab", "Automatic",
                                                         "CpuZoneTabManual"}));
}

INSTANTIATE_TEST_SUITE_P(Start, TerminalNavigationBuiltTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "AtStart" : "OnDemand";
                         });

TEST_F(TerminalNavigationTest, TheTerminalButtonOpensOnTune) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "TERM_OPEN_BTN_event");
    ASSERT_TRUE(SlideEnded(terminal));
    EXPECT_TRUE(terminal.drawerOpen());
    EXPECT_EQ(terminal.mainTabs()->activeButton()->tag(), "TUNE_TAB");
    EXPECT_EQ(Shown(terminal),
              (std::vector<std::string>{"TerminalTray", "TuneTab", "Automatic", "CpuZoneTab"}));
    GrabForPeople(terminal, "terminal-open-cooling");
}

TEST_F(TerminalNavigationTest, FiveReportsAreReachableAndStorageAndDevicesNever) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "REPORT_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    // SYSTEM_BUTTON comes last because its page is already shown when the tab opens; placed first,
    // its checks would pass even if the click did nothing.
    const std::pair<const char*, const char*> reachable[] = {
        {"PROCESSOR_BUTTON", "ProcessorButton"},
        {"MEMORY_BUTTON", "MemoryButton"},
        {"PLENMOOR_BUTTON", "PlenmoorButton"},
        {"BIOS_BUTTON", "BiosButton"},
        {"SYSTEM_BUTTON", "SystemButton"}};
    for (const auto& [key, page] : reachable) {
        ClickTag(*terminal.canvas(), std::string(key) + "_event");
        EXPECT_EQ(Shown(terminal).back(), page) << key;
        EXPECT_EQ(terminal.reportTabs()->activeButton()->tag(), key);
    }
    // Both button objects exist, but neither their picture nor their event item is on the canvas,
    // so there is nothing for the pointer to hit.
    for (const char* key : {"STORAGE_BUTTON", "ONBOARDDEVICES_BUTTON"}) {
        EXPECT_NE(terminal.reportButton(key), nullptr) << key;
        EXPECT_FALSE(ItemWithTag(*terminal.canvas(), key).has_value()) << key;
        EXPECT_FALSE(ItemWithTag(*terminal.canvas(), std::string(key) + "_event").has_value())
            << key;
    }
}

TEST_F(TerminalNavigationTest, TheFanTraysProcessorModeSwapsTheZonePage) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "TUNE_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    ASSERT_EQ(Shown(terminal).back(), "CpuZoneTab");
    GrabForPeople(terminal, "terminal-zone-cpu");
    // No wait stands between this click and the check, so the page swap has to be finished when
    // ClickTag returns.
    ClickTag(*a.fanTray()->canvas(), "MANUAL_BUTTON");
    EXPECT_EQ(Shown(terminal).back(), "CpuZoneTabManual");
    GrabForPeople(terminal, "terminal-zone-cpu-greyed");
    ClickTag(*a.fanTray()->canvas(), "AUTO_BUTTON");
    EXPECT_EQ(Shown(terminal).back(), "CpuZoneTab");
}

TEST_F(TerminalNavigationTest, SystemFansInManualGreyBothSystemZonePages) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "TUNE_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    ClickTag(*terminal.canvas(), "ZONE_B_TAB_event");
    ASSERT_EQ(Shown(terminal).back(), "ZoneBTab");
    ClickTag(*a.fanTray()->canvas(), "MANUAL_SYSTEM_BUTTON");
    EXPECT_EQ(Shown(terminal).back(), "ZoneBTabManual");
    GrabForPeople(terminal, "terminal-zone-b-greyed");
    // Zone A was not on display when the mode changed; its tab must still lead to the manual page.
    ClickTag(*terminal.canvas(), "ZONE_A_TAB_event");
    EXPECT_EQ(Shown(terminal).back(), "ZoneATabManual");
    GrabForPeople(terminal, "terminal-zone-a-greyed");
    ClickTag(*a.fanTray()->canvas(), "AUTO_SYSTEM_BUTTON");
    EXPECT_EQ(Shown(terminal).back(), "ZoneATab");
    // The same check the other way round: automatic was restored while zone A was shown, and zone
    // B has to follow.
    ClickTag(*terminal.canvas(), "ZONE_B_TAB_event");
    EXPECT_EQ(Shown(terminal).back(), "ZoneBTab");
    GrabForPeople(terminal, "terminal-zone-b");
}

} // namespace
} // namespace qmon::app::testing
