// The terminal's report pages and its texts in German, on the virtual board.

#include "terminal_test_support.h"

#include "platform/atomic_file.h"
#include "ui/font_description.h"
#include "windows/terminal_report_scroll.h"
#include "windows/terminal_reports.h"
#include "windows/terminal_tuning.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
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
    const std::vector<sysinfo::Instance> modules = {Module("DIMM1", "512"), Module("DIMM2", "512"),
                                                    Module("DIMM3", "1024"),
                                                    Module("DIMM4", "1024")};
    // The last argument is the memory total in MB, here 512 + 512 + 1024 + 1024 = 3072. Four
    // modules of five fields make the 20 lines expected next; the assertion stops the test before
    // a shorter result is indexed.
    const auto lines = windows::LayoutReport("Memory", modules, 3072);
    ASSERT_EQ(lines.size(), 20u);
    // Modules 1 and 2 down the first column, a gap between them; 3 and 4 from the top of a
    // second column 200 pixels to the right.
    EXPECT_EQ(lines[0].headerOffset, (ui::Point{0, 0}));
    EXPECT_EQ(lines[0].valueOffset, (ui::Point{97, 0}));
    EXPECT_EQ(lines[5].headerOffset, (ui::Point{0, 5 * 15 + 15}));
    EXPECT_EQ(lines[10].value, "DIMM3");
    EXPECT_EQ(lines[10].headerOffset, (ui::Point{200, 0}));
    // The value keeps its distance of 97 pixels from the header in the second column too: 200 + 97
    // = 297.
    EXPECT_EQ(lines[10].valueOffset, (ui::Point{297, 0}));
    EXPECT_EQ(lines[15].headerOffset, (ui::Point{200, 90}));
}

TEST(TerminalReportLayout, AModuleTheServerAndWmiBothDescribeIsListedOnce) {
    // WMI's view of a module: the same location, its own texts.
    const auto wmi = [](const std::string& location, const std::string& bank) {
        // Speed and type are written differently from Module's ("667" against "667 MHz", "21"
        // against "DDR2"), so the checks at the end can tell which of two matching entries was
        // kept.
        return sysinfo::Instance{{"Device Location", location},
                                 {"Bank Location", bank},
                                 {"Size", "512"},
                                 {"Current Speed", "667"},
                                 {"Type", "21"}};
    };
    struct Case {
        const char* name;
        std::vector<sysinfo::Instance> instances;
        std::vector<std::string> locations; // of the modules listed, in order
    };
    // Location and bank together identify a module. In the first case both match and four entries
    // shrink to two; in the second "BANK" and "BANK 1" differ, so both stay. An empty or "Unknown"
    // location identifies nothing, so in the third all four stay, even the last two, which are
    // equal in every field.
    const Case cases[] = {
        {"two modules, each twice",
         {Module("DIMM1", "512"), Module("DIMM2", "512"), wmi("DIMM1", "BANK"),
          wmi("DIMM2", "BANK")},
         {"DIMM1", "DIMM2"}},
        {"same slot name in another bank",
         {Module("DIMM1", "512"), wmi("DIMM1", "BANK 1")},
         {"DIMM1", "DIMM1"}},
        {"modules without a location",
         {Module("", "512"), wmi("", "BANK"), wmi("Unknown", "BANK"), wmi("Unknown", "BANK")},
         {"", "", "Unknown", "Unknown"}},
    };
    for (const Case& c : cases) {
        const auto lines = windows::LayoutReport("Memory", c.instances, 0);
        // Five lines are laid out for each module listed, so two modules must give 10 and four
        // must give 20. The check also keeps the index 5 * m below within the result.
        ASSERT_EQ(lines.size(), 5 * c.locations.size()) << c.name;
        for (std::size_t m = 0; m < c.locations.size(); ++m) {
            EXPECT_EQ(lines[5 * m].value, c.locations[m]) << c.name;
        }
    }
    // The server's texts are the ones shown for a module both describe.
    const auto lines =
        windows::LayoutReport("Memory", {Module("DIMM1", "512"), wmi("DIMM1", "BANK")}, 0);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].value, "667 MHz");
    EXPECT_EQ(lines[4].value, "DDR2");
}

TEST(TerminalReportLayout, SystemMemoryShowsTheTotalAndOnlyTwoDrivesAreListed) {
    // The instance claims 999, but the total passed as the last argument is the one shown, with
    // its unit added.
    const auto system = windows::LayoutReport(
        "System", {{{"Operating System", "Linux"}, {"System Memory", "999"}}}, 1024);
    ASSERT_EQ(system.size(), 2u);
    EXPECT_EQ(system[1].value, "1024 MB");
    // Here the value is set 25 pixels in and at height 28 + 13 = 41, not 97 pixels to the right as
    // on the memory report.
    EXPECT_EQ(system[1].valueOffset, (ui::Point{25, 28 + 13}));

    // Each drive has a single field and so a single line: three drives giving two lines means that
    // the third is dropped. That the drives are equal does not merge them into one.
    const std::vector<sysinfo::Instance> drives(3, sysinfo::Instance{{"Model", "disk"}});
    EXPECT_EQ(windows::LayoutReport("Hard Drive", drives, 0).size(), 2u);
    // A report name the layout does not know gives no lines, even with instances to show.
    EXPECT_TRUE(windows::LayoutReport("Printers", drives, 0).empty());
}

TEST_F(TerminalReportsTest, TheReportPagesShowTheSystemInformation) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    const sysinfo::SysInfoMap& info = a.engine().SysInfo().GetSysInfo();
    ClickTag(*terminal.canvas(), "REPORT_TAB");
    // The report buttons are clicked only once the slide has ended; if it does not end, the test
    // stops here.
    ASSERT_TRUE(SlideEnded(terminal));
    const std::pair<const char*, const char*> reports[] = {{"SYSTEM_BUTTON", "SystemButton"},
                                                           {"PROCESSOR_BUTTON", "ProcessorButton"},
                                                           {"MEMORY_BUTTON", "MemoryButton"},
                                                           {"PLENMOOR_BUTTON", "PlenmoorButton"},
                                                           {"BIOS_BUTTON", "BiosButton"}};
    // The first name, with "_event" added, is the tag to click; the second is the name under which
    // the object manager keeps the page's objects.
    for (const auto& [button, page] : reports) {
        ClickTag(*terminal.canvas(), std::string(button) + "_event");
        GrabForPeople(terminal, std::string("terminal-report-") + page);
    }
    // The system report's memory line is the engine's total.
    bool found = false;
    for (const auto& widget : a.objectManager().Objects("SystemButton")) {
        // The page's objects need not all be texts, so the cast passes over the others. The text
        // must match in full, for example "2048 MB" for a total of 2048.
        if (auto* text = dynamic_cast<ui::TextString*>(widget.get());
            text != nullptr && text->Text() == std::to_string(a.engine().TotalPhys()) + " MB") {
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // Without this, a total of zero would pass the search above by matching "0 MB".
    EXPECT_GT(a.engine().TotalPhys(), 0u);
    // Every BIOS field is on its page.
    ASSERT_TRUE(info.count("BIOS"));
    std::size_t fields = 0;
    for (const auto& instance : info.at("BIOS")) {
        fields += instance.size();
    }
    // Each field makes two objects, its header and its value, so 9 fields make 18. The fields are
    // summed over all BIOS instances, since the page shows them together.
    EXPECT_EQ(a.objectManager().Objects("BiosButton").size(), 2 * fields);
}

// The report pages and the skin keys of their texts.
struct ReportPage {
    const char* button;
    const char* page;
    // Both keys are canvas tags: one is shared by all the page's headers, the other by all its
    // values.
    const char* headerKey;
    const char* valueKey;
};
// The order matters: the four-module test takes the memory page as entry 2.
constexpr ReportPage kReportPages[] = {
    {"SYSTEM_BUTTON", "SystemButton", "SYSTEM_HDR", "SYSTEM_STR"},
    {"PROCESSOR_BUTTON", "ProcessorButton", "PROCESSOR_HDR", "PROCESSOR_STR"},
    {"MEMORY_BUTTON", "MemoryButton", "MEM_HDR", "MEM_STR"},
    {"PLENMOOR_BUTTON", "PlenmoorButton", "DESKTOP_HDR", "DESKTOP_STR"},
    {"BIOS_BUTTON", "BiosButton", "BIOS_HDR", "BIOS_STR"},
};

// The report's texts on the canvas that are drawn on it (not kept above it out of view).
std::vector<ui::ItemInfo> DrawnTexts(ui::Canvas& canvas, const ReportPage& report) {
    std::vector<ui::ItemInfo> drawn;
    canvas.Flush();
    // All headers are collected before the values, so the result is not in the order of the rows
    // on the page.
    for (const char* key : {report.headerKey, report.valueKey}) {
        for (int id : canvas.FindWithTag(key)) {
            const auto info = canvas.Info(id);
            // An item is left out only when its bottom edge is at or above the canvas top: at y
            // -40 with height 15 it ends at -25 and is skipped. One at y -5 ends at 10 and is
            // kept, so the fit test still sees a text that is cut at the top.
            if (info && info->y + info->height > 0) {
                drawn.push_back(*info);
            }
        }
    }
    return drawn;
}

// Where a text's glyphs are drawn (its item's box also holds the font's leading).
QRectF Ink(const ui::ItemInfo& text) {
    const QFontMetricsF metrics(ui::FontFromDescription(text.font));
    const QRectF tight = metrics.tightBoundingRect(QString::fromStdString(text.text));
    // The tight rectangle is measured from the baseline, with its top usually negative, while the
    // item's y is the top of its box. Adding the ascent moves to the baseline: with y 100, an
    // ascent of 12 and a tight top of -9, the ink starts at 103.
    return tight.translated(text.x, text.y + metrics.ascent());
}

struct FitCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and begins the names of the grabbed pictures.
    const char* name;
    bool german;
    int processors;
};

// AppHarness already brings in the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class TerminalReportFitTest : public AppHarness, public ::testing::WithParamInterface<FitCase> {};

// Every report page, scrolled from top to bottom: each text drawn lies wholly inside the
// screen and overlaps no other, and every field is drawn at some point of the scroll.
TEST_P(TerminalReportFitTest, EveryReportFitsTheScreenOrScrollsWithNothingCut) {
    const FitCase& c = GetParam();
    const std::string logical = std::to_string(c.processors);
    // Each edit pairs a line of the board's description with its replacement. The board and the
    // language are both set before StartOk, as in the other tests here.
    MakeEditedBoard({{"logical_processors = 2", "logical_processors = " + logical},
                     {"cores = 2", "cores = " + logical}});
    if (c.german) {
        SpeakGerman();
    }
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ui::Canvas& canvas = *terminal.canvas();
    const QRectF screen(terminal.ScreenArea());
    ClickTag(canvas, "REPORT_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    for (const ReportPage& report : kReportPages) {
        SCOPED_TRACE(report.page);
        ClickTag(canvas, std::string(report.button) + "_event");
        windows::ReportScroller* scroller = terminal.reportScroller(report.page);
        ASSERT_NE(scroller, nullptr);
        std::vector<bool> seen(scroller->FieldCount(), false);
        // The bound is inclusive: MaxSteps of 3 means four positions, 0 to 3, and a page that fits
        // is still checked once at 0. Step 0 does not move the bar, so the page must open at its
        // top by itself.
        for (int step = 0; step <= scroller->MaxSteps(); ++step) {
            if (step > 0) {
                scroller->Bar()->setValue(step); // as a drag of the bar does
            }
            ASSERT_EQ(scroller->Steps(), step);
            const std::vector<ui::ItemInfo> drawn = DrawnTexts(canvas, report);
            std::size_t fieldsShown = 0;
            for (std::size_t f = 0; f < scroller->FieldCount(); ++f) {
                fieldsShown += scroller->FieldShown(f) ? 1 : 0;
                seen[f] = seen[f] || scroller->FieldShown(f);
            }
            // A shown field must have both its header and its value drawn, and a hidden one
            // neither: 6 fields shown means 12 texts.
            EXPECT_EQ(drawn.size(), 2 * fieldsShown) << "step " << step;
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                const QRectF box(drawn[i].x, drawn[i].y, drawn[i].width, drawn[i].height);
                // The whole box must lie inside the screen, but overlap is judged by the ink
                // alone, because the boxes of neighbouring rows may touch through the font's
                // leading without any glyphs meeting.
                EXPECT_TRUE(screen.contains(box)) << "\"" << drawn[i].text << "\" at step " << step;
                const QRectF ink = Ink(drawn[i]);
                for (std::size_t j = i + 1; j < drawn.size(); ++j) {
                    EXPECT_FALSE(ink.intersects(Ink(drawn[j])))
                        << "\"" << drawn[i].text << "\" and \"" << drawn[j].text << "\"";
                }
            }
        }
        // Fields gather in seen over all the steps, so one that no scroll position reaches is
        // still false here.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "a field was never drawn";
        if (scroller->MaxSteps() > 0) {
            GrabForPeople(terminal, std::string(c.name) + "-report-" + report.page + "-end");
            // The bar is the control under the pointer at its place, and the wheel over the
            // screen scrolls back up by a step.
            QScrollBar* bar = scroller->Bar();
            // childAt returns the topmost visible child at a point, so this fails if another
            // widget covers the bar or the bar is hidden.
            EXPECT_EQ(bar->parentWidget()->childAt(bar->geometry().center()), bar);
            const QPointF at = screen.center();
            // An angle delta of 120 is one notch of a usual wheel, turned away from the user. The
            // loop above left the page at its last step, so one notch must leave it at MaxSteps -
            // 1.
            QWheelEvent wheel(at, terminal.canvas()->Viewport()->mapToGlobal(at), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(terminal.canvas()->Viewport(), &wheel);
            EXPECT_EQ(scroller->Steps(), scroller->MaxSteps() - 1);
            // Back to the top, so that the picture grabbed after this block shows the start of the
            // page.
            scroller->Bar()->setValue(0);
        }
        GrabForPeople(terminal, std::string(c.name) + "-report-" + report.page);
    }
    // The processor report of this board does not fit in one screen.
    EXPECT_GT(terminal.reportScroller("ProcessorButton")->MaxSteps(), 0);
    // Its scroll bar goes with its page.
    ClickTag(canvas, "BIOS_BUTTON_event");
    QScrollBar* bar = terminal.reportScroller("ProcessorButton")->Bar();
    // With another page open, the point where the bar stood must belong to something else.
    EXPECT_NE(bar->parentWidget()->childAt(bar->geometry().center()), bar);
}

// Both languages are run with one and with two processors, since longer words and more fields each
// change what fits.
INSTANTIATE_TEST_SUITE_P(Languages, TerminalReportFitTest,
                         ::testing::Values(FitCase{"en_1cpu", false, 1},
                                           FitCase{"en_2cpu", false, 2},
                                           FitCase{"de_1cpu", true, 1},
                                           FitCase{"de_2cpu", true, 2}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(TerminalReportsTest, FourModulesFillTwoColumnsEachModuleOnce) {
    // The two edits fill slots that were empty, with size 0, by modules of 1024 and 512. With the
    // two modules of 1024 already there the total is 3584.
    MakeEditedBoard(
        {{"module2 = DIMM 3 | BANK 2 | | | | 0",
          "module2 = DIMM 3 | BANK 2 | Kestrel Memory | KM2G667D2-5 | 0A1B2C3F | 1024"},
         {"module3 = DIMM 4 | BANK 3 | | | | 0",
          "module3 = DIMM 4 | BANK 3 | Kestrel Memory | KM2G667D2-5 | 0A1B2C40 | 512"}});
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    EXPECT_EQ(a.engine().TotalPhys(), 1024u + 1024u + 1024u + 512u);
    ClickTag(*terminal.canvas(), "REPORT_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    ClickTag(*terminal.canvas(), "MEMORY_BUTTON_event");
    const ReportPage& memory = kReportPages[2];
    // The slot of every module on the canvas, with where it stands.
    std::vector<std::pair<std::string, QPointF>> modules;
    for (const ui::ItemInfo& info : DrawnTexts(*terminal.canvas(), memory)) {
        // rfind with start position 0 tests only the beginning of the text, so this keeps the slot
        // names.
        if (info.text.rfind("DIMM", 0) == 0) {
            modules.emplace_back(info.text, QPointF(info.x, info.y));
        }
    }
    // The canvas order is not relied on. Sorting by text gives the slot order as long as the slot
    // numbers have one digit.
    std::sort(modules.begin(), modules.end(),
              [](const auto& l, const auto& r) { return l.first < r.first; });
    ASSERT_EQ(modules.size(), 4u);
    EXPECT_EQ(modules[0].first, "DIMM 1");
    EXPECT_EQ(modules[1].first, "DIMM 2");
    EXPECT_EQ(modules[2].first, "DIMM 3");
    EXPECT_EQ(modules[3].first, "DIMM 4");
    // Modules 1 and 2 down the first column, 3 and 4 from the top of a second one 200 pixels
    // to the right.
    EXPECT_EQ(modules[2].second.x() - modules[0].second.x(), 200);
    EXPECT_EQ(modules[3].second.x() - modules[1].second.x(), 200);
    EXPECT_EQ(modules[2].second.y(), modules[0].second.y());
    EXPECT_EQ(modules[3].second.y(), modules[1].second.y());
    EXPECT_GT(modules[1].second.y(), modules[0].second.y());
    // Each module's size and speed as the board's firmware describes them.
    std::vector<std::string> texts;
    for (const ui::ItemInfo& info : DrawnTexts(*terminal.canvas(), memory)) {
        texts.push_back(info.text);
    }
    // The counts show that no module is listed twice: a second listing of "DIMM 4" with the same
    // size would make two of "512".
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "512"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "1024"), 3);
    GrabForPeople(terminal, "terminal-report-memory-four-modules");
}

TEST_F(TerminalReportsTest, InGermanTheTerminalSpeaksGerman) {
    SpeakGerman();
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "TUNE_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    ClickTag(*terminal.canvas(), "SAVE_REBOOT_BTN");
    // The button is pressed with nothing changed, which must bring up a dialog. The history is
    // checked first because back() on an empty one is undefined.
    ASSERT_FALSE(dialogs.History().empty());
    EXPECT_EQ(dialogs.History().back().text,
              "Es wurden keine Änderungen vorgenommen.  Ein Neustart ist nicht erforderlich.");
    ClickTag(*terminal.canvas(), "COOLING_TAB_event");
    GrabForPeople(terminal, "de-terminal-zone-cpu");
    ClickTag(*a.fanTray()->canvas(), "MANUAL_BUTTON");
    GrabForPeople(terminal, "de-terminal-zone-cpu-greyed");
    // Automatic control is restored before moving on, so the pictures of the next zones are not
    // taken in manual mode.
    ClickTag(*a.fanTray()->canvas(), "AUTO_BUTTON");
    ClickTag(*terminal.canvas(), "ZONE_B_TAB_event");
    GrabForPeople(terminal, "de-terminal-zone-b");
    ClickTag(*terminal.canvas(), "ZONE_A_TAB_event");
    GrabForPeople(terminal, "de-terminal-zone-a");
    ClickTag(*a.fanTray()->canvas(), "MANUAL_SYSTEM_BUTTON");
    // Manual control of the system fans switches the open zone to a page of its own, so the page
    // name shows that the click took effect.
    ASSERT_EQ(terminal.page(), "ZoneATabManual");
    GrabForPeople(terminal, "de-terminal-zone-a-greyed");
    ClickTag(*a.fanTray()->canvas(), "AUTO_SYSTEM_BUTTON");
    for (const char* tab : {"CPU_TAB", "MEMORY_TAB", "BUS_TAB"}) {
        ClickTag(*terminal.canvas(), std::string(tab) + "_event");
        GrabForPeople(terminal, std::string("de-terminal-") + tab);
    }
    ClickTag(*terminal.canvas(), "REPORT_TAB");
    GrabForPeople(terminal, "de-terminal-report");
    // The field names the reports translate, in German; the others as the server gives them.
    struct Header {
        // A header belongs to one page because the same word can be right on one and wrong on
        // another: "Hersteller" must appear on PlenmoorButton but not on BiosButton, where
        // "Vendor" stays. For names that stay English, shown holds the English text and notShown
        // the German.
        const char* page;
        const char* shown;
        const char* notShown;
    };
    const Header headers[] = {
        {"SystemButton", "Arbeitsspeicher", "System Memory"},
        {"SystemButton", "Betriebssystem", "Operating System"},
        {"ProcessorButton", "L2-Cache-Größe des Prozessors", "Processor L2 Cache Size"},
        {"ProcessorButton", "Prozessorbauform", "Processor Form Factor"},
        {"MemoryButton", "Aktueller Takt", "Current Speed"},
        {"MemoryButton", "Steckplatz", "Device Location"},
        {"PlenmoorButton", "Hersteller", "Manufacturer"},
        {"PlenmoorButton", "Serial Number", "Seriennummer"},
        {"BiosButton", "Veröffentlichungsdatum", "Release Date"},
        {"BiosButton", "ROM-Größe", "ROM Size"},
        {"BiosButton", "Vendor", "Hersteller"},
    };
    for (const ReportPage& report : kReportPages) {
        ClickTag(*terminal.canvas(), std::string(report.button) + "_event");
        GrabForPeople(terminal, std::string("de-terminal-report-") + report.button);
        std::vector<std::string> shown;
        terminal.canvas()->Flush();
        // Only headers are collected, so a value with the same wording cannot affect the result.
        // Unlike DrawnTexts, this also takes items kept out of view, so long pages need no
        // scrolling.
        for (int id : terminal.canvas()->FindWithTag(report.headerKey)) {
            shown.push_back(terminal.canvas()->Info(id)->text);
        }
        for (const Header& header : headers) {
            // Compared as a string, since comparing two char pointers would compare addresses.
            if (std::string(header.page) == report.page) {
                EXPECT_NE(std::find(shown.begin(), shown.end(), header.shown), shown.end())
                    << header.shown;
                EXPECT_EQ(std::find(shown.begin(), shown.end(), header.notShown), shown.end())
                    << header.notShown;
            }
        }
    }
    ClickTag(*terminal.canvas(), "PREF_TAB");
    GrabForPeople(terminal, "de-terminal-preferences");
}

TEST_F(TerminalReportsTest, InGermanALockedZoneSaysSo) {
    MakeBoard("KS77240B");
    SpeakGerman();
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "TUNE_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    ClickTag(*terminal.canvas(), "ZONE_B_TAB_event");
    // Makes sure the zone's page is open before its texts are looked up.
    ASSERT_EQ(terminal.page(), "ZoneBTab");
    for (const char* key : {"LOW_TEMP_LOCKED", "HIGH_TEMP_LOCKED"}) {
        const auto item = ItemWithTag(*terminal.canvas(), key);
        // Stops the test when the text is absent, since the item is dereferenced next.
        ASSERT_TRUE(item.has_value()) << key;
        EXPECT_EQ(item->text, "Gesperrt") << key;
    }
    GrabForPeople(terminal, "de-terminal-zone-b-locked");
    ClickTag(*terminal.canvas(), "CPU_ZONE_TAB_event");
    GrabForPeople(terminal, "de-terminal-zone-cpu-offset");
}

} // namespace
} // namespace qmon::app::testing
