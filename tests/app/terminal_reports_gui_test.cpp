// The terminal's report pages and its texts in German, on the virtual board.

#include "terminal_test_support.h"

#include "windows/terminal_reports.h"
#include "windows/terminal_tuning.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qmon::app::testing {
namespace {

using TerminalReportsTest = AppHarness;

sysinfo::Instance Module(const std::string& location, const std::string& size) {
    return {{"Device Location", location},
            {"Bank Location", "BANK"},
            {"Size", size},
            {"Current Speed", "667 MHz"},
            {"Type", "DDR2"}};
}

TEST(TerminalReportLayout, FourModulesMakeTwoColumns) {
    // Four modules of five fields each give the 20 lines expected below.
    const std::vector<sysinfo::Instance> modules = {Module("DIMM1", "512"), Module("DIMM2", "512"),
                                                    Module("DIMM3", "1024"),
                                                    Module("DIMM4", "1024")};
    const auto lines = windows::LayoutReport("Memory", modules, 3072);
    ASSERT_EQ(lines.size(), 20u);
    // Modules 1 and 2 down the first column, a gap between them; 3 and 4 from the top of a
    // second column 200 pixels to the right.
    EXPECT_EQ(lines[0].headerOffset, (ui::Point{0, 0}));
    // A value stands on the same row as its header, 97 pixels to the right.
    EXPECT_EQ(lines[0].valueOffset, (ui::Point{97, 0}));
    EXPECT_EQ(lines[5].headerOffset, (ui::Point{0, 5 * 15 + 15}));
    EXPECT_EQ(lines[10].value, "DIMM3");
    EXPECT_EQ(lines[10].headerOffset, (ui::Point{200, 0}));
    EXPECT_EQ(lines[10].valueOffset, (ui::Point{297, 0}));
    EXPECT_EQ(lines[15].headerOffset, (ui::Point{200, 90}));
}

TEST(TerminalReportLayout, SystemMemoryShowsTheTotalAndOnlyTwoDrivesAreListed) {
    // The record says 999 and the argument says 1024; the line must show the argument, with " MB"
    // appended, and not the record's own text.
    const auto system = windows::LayoutReport(
        "System", {{{"Operating System", "Linux"}, {"System Memory", "999"}}}, 1024);
    ASSERT_EQ(system.size(), 2u);
    EXPECT_EQ(system[1].value, "1024 MB");
    EXPECT_EQ(system[1].valueOffset, (ui::Point{25, 28 + 13}));

    // Each drive has a single field, so two lines back from three drives mean that the third was
    // dropped.
    const std::vector<sysinfo::Instance> drives(3, sysinfo::Instance{{"Model", "disk"}});
    EXPECT_EQ(windows::LayoutReport("Hard Drive", drives, 0).size(), 2u);
    // The same three records under a title without a layout produce no lines at all, rather than
    // some default arrangement.
    EXPECT_TRUE(windows::LayoutReport("Printers", drives, 0).empty());
}

TEST_F(TerminalReportsTest, TheReportPagesShowTheSystemInformation) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    const sysinfo::SysInfoMap& info = a.engine().SysInfo->GetSysInfo();
    ClickTag(*terminal.canvas(), "REPORT_TAB");
    // The report buttons are clicked only after the slide has ended; a slide that does not end
    // stops the test here.
    ASSERT_TRUE(SlideEnded(terminal));
    // Each pair holds the button's tag, which gets "_event" appended for the click, and the page
    // name, which labels the grab and is also the key for looking up a page's objects further
    // down.
    const std::pair<const char*, const char*> reports[] = {{"SYSTEM_BUTTON", "SystemButton"},
                                                           {"PROCESSOR_BUTTON", "ProcessorButton"},
                                                           {"MEMORY_BUTTON", "MemoryButton"},
                                                           {"PLENMOOR_BUTTON", "PlenmoorButton"},
                                                           {"BIOS_BUTTON", "BiosButton"}};
    for (const auto& [button, page] : reports) {
        ClickTag(*terminal.canvas(), std::string(button) + "_event");
        GrabForPeople(terminal, std::string("terminal-report-") + page);
    }
    // The system report's memory line is the engine's total.
    bool found = false;
    // A page can hold widgets of several kinds. The cast gives null for those that are not text,
    // and they are skipped.
    for (const auto& widget : a.objectManager().Objects("SystemButton")) {
        if (auto* text = dynamic_cast<ui::TextString*>(widget.get());
            text != nullptr && text->Text() == std::to_string(a.engine().TotalPhys) + " MB") {
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // Without this a total of zero would pass the search above by matching "0 MB".
    EXPECT_GT(a.engine().TotalPhys, 0u);
    // Every BIOS field is on its page.
    ASSERT_TRUE(info.count("BIOS"));
    // Each field is drawn as two objects, its header and its value, so a BIOS record of 10 fields
    // must leave 20 objects on the page.
    std::size_t fields = 0;
    for (const auto& instance : info.at("BIOS")) {
        fields += instance.size();
    }
    EXPECT_EQ(a.objectManager().Objects("BiosButton").size(), 2 * fields);
}

TEST_F(TerminalReportsTest, InGermanTheTerminalSpeaksGerman) {
    // The link to the language files and the locale are both in place before StartOk, so the
    // application has them from its start.
    std::filesystem::create_symlink(QMON_LANG_DIR, std::filesystem::path(workDir()) / "lang");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "TUNE_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    ClickTag(*terminal.canvas(), "SAVE_REBOOT_BTN");
    // Nothing was changed on the tuning page, so the click must bring up the "no changes" message.
    // The assertion also protects the next line, since back() on an empty history is undefined.
    ASSERT_FALSE(dialogs.History().empty());
    EXPECT_EQ(dialogs.History().back().text,
              "Es wurden keine Änderungen vorgenommen.  Ein Neustart ist nicht erforderlich.");
    ClickTag(*terminal.canvas(), "COOLING_TAB_event");
    GrabForPeople(terminal, "de-terminal-zone-cpu");
    // The fan tray goes to manual while the CPU zone page is open, so the grab shows how the page
    // reacts. It returns to automatic before the other zones are grabbed, so that they appear in
    // their normal state.
    ClickTag(*a.fanTray()->canvas(), "MANUAL_BUTTON");
    GrabForPeople(terminal, "de-terminal-zone-cpu-greyed");
    ClickTag(*a.fanTray()->canvas(), "AUTO_BUTTON");
    ClickTag(*terminal.canvas(), "ZONE_B_TAB_event");
    GrabForPeople(terminal, "de-terminal-zone-b");
    ClickTag(*terminal.canvas(), "ZONE_A_TAB_event");
    GrabForPeople(terminal, "de-terminal-zone-a");
    // From the cooling pages to the end the test compares no text itself; it walks through the
    // pages and hands each to GrabForPeople under a name starting with "de-".
    for (const char* tab : {"CPU_TAB", "MEMORY_TAB", "BUS_TAB"}) {
        ClickTag(*terminal.canvas(), std::string(tab) + "_event");
        GrabForPeople(terminal, std::string("de-terminal-") + tab);
    }
    ClickTag(*terminal.canvas(), "REPORT_TAB");
    GrabForPeople(terminal, "de-terminal-report");
    for (const char* button :
         {"PROCESSOR_BUTTON", "MEMORY_BUTTON", "PLENMOOR_BUTTON", "BIOS_BUTTON"}) {
        ClickTag(*terminal.canvas(), std::string(button) + "_event");
        GrabForPeople(terminal, std::string("de-terminal-report-") + button);
    }
    ClickTag(*terminal.canvas(), "PREF_TAB");
    GrabForPeople(terminal, "de-terminal-preferences");
}

} // namespace
} // namespace qmon::app::testing
