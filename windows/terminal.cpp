/*
 * Builds the drawer that slides out of the main window with its Tune, Reports and Preferences
 * tabs, and moves between its pages. The constructor creates the pages, fills them with widgets
 * and then hands them to the page manager; helpers for tuning, cooling and presets share one
 * context and fill their own parts. Clicks run under Guard and mostly end in RenderContent, which
 * only notes the wanted page until RenderPagesOnce has run on the first opening. A board without
 * firmware setup takes a shorter build path that leaves out the tuning and fan controls.
 */
#include "windows/terminal.h"

#include "cooling/cooling.h"
#include "engine/engine_constants.h"
#include "platform/error.h"
#include "platform/message_catalog.h"
#include "platform/user_error.h"
#include "screens/tune_pages.h"
#include "ui/error_out.h"
#include "ui/slide_path.h"
#include "windows/monitor_only.h"
#include "windows/terminal_cooling.h"
#include "windows/terminal_presets.h"
#include "windows/terminal_reports.h"
#include "windows/terminal_tuning.h"

#include <array>
#include <utility>

namespace qmon::windows {

namespace {

constexpr const char* kTermHelp =
    "Opens terminal to modify settings in the Tune,\nReports, and Preferences tabs";

// Where each page's background is drawn.
constexpr ui::Point kTabPagePos{9, 41};
constexpr ui::Point kScreenPos{114, 63};
constexpr ui::Point kZonePagePos{138, 126};

// The terminal's fixed pages below its frame, in the order the page manager takes them: tag,
// parent page, background picture, where the background is drawn, update and draw intervals
// (ms, 0 for a page without live values). The report pages and the cooling zone pages follow.
struct FixedPage {
    const char* tag;
    const char* parent;
    const char* image;
    ui::Point at;
    int interval;
    int drawInterval;
};
// A parent stands before its children: Automatic sits under TuneTab and is itself the parent of
// the cooling zone pages.
constexpr FixedPage kOwnPages[] = {
    {"TuneTab", Terminal::kPage, "DISPLAY_IMG", kTabPagePos, 500, 500},
    {"ReportTab", Terminal::kPage, "DISPLAY_IMG", kTabPagePos, 0, 0},
    {"PreferenceTab", Terminal::kPage, "DISPLAY_IMG", kTabPagePos, 0, 0},
    {"Automatic", "TuneTab", "SCREEN_IMG", kScreenPos, 0, 0},
};
// The terminal's own pages, then the Tune tab's question pages of the page table.
constexpr auto kFixedPages = [] {
    // The size comes from both tables, so a new row needs no count changed here. If kTunePageCount
    // were smaller than the rows of kTunePages, the write past the end would fail to compile, as
    // this runs in a constant expression.
    std::array<FixedPage, std::size(kOwnPages) + screens::kTunePageCount> pages{};
    std::size_t n = 0;
    for (const FixedPage& page : kOwnPages) {
        pages[n++] = page;
    }
    for (const screens::TunePage& page : screens::kTunePages) {
        pages[n++] = {page.tag, "TuneTab", "SCREEN_IMG", kScreenPos, page.interval, page.interval};
    }
    return pages;
}();

// The report buttons: skin key, label, page.
struct ReportButton {
    const char* key;
    const char* label;
    const char* page;
};
constexpr ReportButton kReportButtons[] = {
    {"SYSTEM_BUTTON", "System", "SystemButton"},
    {"PROCESSOR_BUTTON", "Processor", "ProcessorButton"},
    {"MEMORY_BUTTON", "Memory", "MemoryButton"},
    {"STORAGE_BUTTON", "Storage", "StorageButton"},
    {"PLENMOOR_BUTTON", "Plenmoor", "PlenmoorButton"},
    {"ONBOARDDEVICES_BUTTON", "Onboard Devices", "OnboardDevicesButton"},
    {"BIOS_BUTTON", "BIOS", "BiosButton"},
};
// The reports a user can reach, in the set's order.
constexpr const char* kReachableReports[] = {"PROCESSOR_BUTTON", "MEMORY_BUTTON", "PLENMOOR_BUTTON",
                                             "SYSTEM_BUTTON", "BIOS_BUTTON"};

// Takes the first picture listed under the key, so the key needs at least one in the terminal's
// skin section.
ui::Picture TerminalImage(const ui::IniFile& config, const char* key) {
    return config.get_image(Terminal::kSection, key).front();
}

} // namespace

Terminal::Terminal(ui::WindowBase* mainWindow, ThreadManager* thread, const ui::IniFile& config,
                   ui::OManager& objectMgr, engine::QMONEngine& engine,
                   const tuning::Models& models, WindowServices services)
    : ui::TrayWindow(mainWindow, TerminalImage(config, "BKGD_IMG"), thread), config_(config),
      objectMgr_(objectMgr),
      services_(CompleteServices(std::move(services))), context_{engine, models, services_,
                                                                 objectMgr, *this} {
    // 1-2. State, the slide path, the page manager and the pages.
    openDrawer_ = false;
    hide();
    // Centres the drawer: a main window 1000 wide and a drawer 600 wide give x = 200. Both ends of
    // the path are offsets that DrawMe adds to masterloc; for a drawer 400 high the second end
    // lies at y = -399.
    const int x = (mainWindow->Width() - Width()) / 2;
    SetPath(ui::RenderPath({x, -kClosedVisible}, {x, 1 - Height()}, kSlideSteps));
    pageMgr_ = std::make_unique<ui::PManager>(*this, *thread);
    tuning_ = std::make_unique<TerminalTuning>(context_);
    cooling_ = std::make_unique<TerminalCooling>(context_);
    presets_ = std::make_unique<TerminalPresets>(context_);
    // Set only once the three helpers exist, so a helper's constructor cannot count on these two
    // pointers.
    context_.tuning = tuning_.get();
    context_.cooling = cooling_.get();
    // Needs cooling_, which names the zone pages, and must come before the build steps, since
    // PageOf throws for a page not yet made.
    MakePages();

    BuildFrame(); // 3
    // The short path ends the constructor here, so the fan and preset message handlers and the
    // closing ApplyNow are set up only on boards with firmware setup.
    if (!engine.traits().firmwareSetup) {
        BuildMonitorOnly();
        return;
    }
    BuildTunePage();               // 4
    BuildReportButtons();          // 5
    BuildPreferencesPage();        // 6
    tuning_->BuildQuestionPages(); // 7
    cooling_->Build();             // 8
    RegisterPages();               // 9

    // 10. The preset number to store, and the preset file of a first start.
    presets_->StoreTuneSettingsAsPreset(PRESET_MIN_RANGE);
    if (engine.IsInitialRun() == 1u) {
        presets_->InitPresetSettings();
    }

    // 11. The fan tray's mode switches swap the zone pages.
    engine.RegisterMessageHandler(
        engine::DATA_CHANGE, engine::AUTO_MAN_CPU_FAN,
        [this](std::optional<int> value) { cooling_->CpuZoneUpdater(value.value_or(0)); });
    // A message without a value counts as 0, as it does for the processor fan above.
    engine.RegisterMessageHandler(
        engine::DATA_CHANGE, engine::AUTO_MAN_SYS_FAN,
        [this](std::optional<int> value) { cooling_->SystemZoneUpdater(value.value_or(0)); });

    // The message's value is ignored; TerminalUpdate learns only that the preset has changed.
    engine.RegisterMessageHandler(engine::DATA_CHANGE, engine::PRESET, [this](std::optional<int>) {
        Guard([this] { presets_->TerminalUpdate(); });
    });

    // 12. The pages are drawn when the drawer first opens (RenderPagesOnce); until then the
    // closed drawer draws only its frame.
    tuning_->ApplyNow(); // 13
}

Terminal::~Terminal() {
    // The page manager holds plain pointers to the pages in pages_, so it goes first, while they
    // still exist, whatever the order of the members.
    pageMgr_.reset();
}

// Fills pages_ and pagePositions_ under the same tags; AddPage relies on finding a tag in both.
// The tuning and zone pages are created on a monitor-only board as well, but are not registered
// there.
void Terminal::MakePages() {
    const ui::Picture screen = TerminalImage(config_, "SCREEN_IMG");
    const ui::Picture subtab = TerminalImage(config_, "SUBTAB_BKGD");
    const auto make = [this](const std::string& tag, const ui::Picture& image, ui::Point at) {
        pages_[tag] = std::make_unique<ui::Page>(canvas(), image);
        pagePositions_[tag] = at;
    };
    make(kPage, TerminalImage(config_, "BKGD_IMG"), {0, 0});
    for (const FixedPage& page : kFixedPages) {
        make(page.tag, TerminalImage(config_, page.image), page.at);
    }
    for (const ReportButton& report : kReportButtons) {
        make(report.page, screen, kScreenPos);
    }
    for (const std::string& tag : cooling_->ZonePageTags()) {
        make(tag, subtab, kZonePagePos);
    }
}

// Throws for a tag that MakePages did not create, so a misspelt tag shows up at once and callers
// need no null check.
ui::Page& Terminal::PageOf(const std::string& tag) const {
    const auto found = pages_.find(tag);
    if (found == pages_.end()) {
        throw Error(error_kind::kInternal, "The terminal has no page \"" + tag + "\"");
    }
    return *found->second;
}

ui::Button* Terminal::MakeButton(const std::string& key, const std::string& section,
                                 std::optional<std::string> label,
                                 std::optional<std::string> help) {
    ui::ObjectArgs args;
    args.str = std::move(label);
    args.helpStr = std::move(help);
    return objectMgr_.AddButton(key, section, args);
}

// Works in two modes. With collected_ null, ReportErrors deals with a failure of the action;
// inside CollectErrors the failure's text joins the list instead and the caller carries on with
// its next step.
void Terminal::Guard(const std::function<void()>& action) const {
    if (collected_ == nullptr) {
        ReportErrors(action);
        return;
    }
    try {
        action();
    } catch (const std::exception& error) {
        // Logged now with its details, shown later in the user's words with the others.
        ui::AppendToErrorOut(error.what());
        collected_->push_back(ShownText(error));
    }
}

// Points collected_ at a local list while the steps run, so that each Guard reached from them adds
// to it. An exception straight from the steps ends the rest of them, whereas a step under its own
// Guard lets the following ones run. The earlier pointer is put back at the end, so a nested call
// gathers its own errors and leaves the outer list alone.
std::vector<std::string> Terminal::CollectErrors(const std::function<void()>& steps) const {
    std::vector<std::string> errors;
    std::vector<std::string>* outer = collected_;
    collected_ = &errors;
    try {
        Guard(steps);
    } catch (...) {
        // Reached by what Guard does not catch, such as a type not derived from std::exception.
        // Without this, collected_ would go on pointing at a list that no longer exists.
        collected_ = outer;
        throw;
    }
    collected_ = outer;
    return errors;
}

void Terminal::BuildFrame() {
    termButton_ = MakeButton("TERM_OPEN_BTN", kSection, std::nullopt, _(kTermHelp));
    termButton_->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) { Guard([this] { OpenTerminal(); }); },
        ui::ButtonState::active);
    // One button does both jobs: its callback for the active state opens the drawer, the one for
    // the normal state closes it.
    termButton_->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) { Guard([this] { CloseTerminal(); }); },
        ui::ButtonState::normal);

    std::vector<ui::ButtonSetMember> members;
    ui::Button* tune = nullptr;
    for (const auto& [key, tag] :
         {std::pair{"TUNE_TAB", "TuneTab"}, std::pair{"REPORT_TAB", "ReportTab"},
          std::pair{"PREF_TAB", "PreferenceTab"}}) {
        ui::Button* button = MakeButton(key, kSection);
        if (tune == nullptr) {
            tune = button;
        }
        // The callback outlives the loop, so it captures its own copy of the tag.
        const std::string page = tag;
        members.push_back({button,
                           [this, page](ui::CanvasEvent*, const std::any&) {
                               Guard([this, &page] { MyCallback(page); });
                           },
                           {}});
    }
    // Tune is remembered as the active tab, but none is selected until the drawer opens.
    mainTabs_ = std::make_unique<ui::ButtonSet>(std::move(members), tune);
    ui::Page& page = PageOf(kPage);
    page.AddObject(termButton_);
    page.AddObject(mainTabs_.get());
}

void Terminal::BuildTunePage() {
    ui::Page& page = PageOf("TuneTab");
    const std::pair<const char*, const char*> strings[] = {{"VORNIX_STR1", "Featuring"},
                                                           {"VORNIX_STR2", "Orvane(R) Vornix"},
                                                           {"VORNIX_STR3", "Cooling Technology"}};
    for (const auto& [key, text] : strings) {
        page.AddObject(objectMgr_.AddText(key, "TuneTab", ui::TextArgs(_(text))));
    }
    std::vector<ui::ButtonSetMember> members;
    // The cooling tab leaves the choice of page to the cooling helper, while the tabs from the
    // table go to RenderContent with a fixed tag.
    ui::Button* coolingTab = MakeButton("COOLING_TAB", "TuneTab");
    members.push_back({coolingTab,
                       [this](ui::CanvasEvent*, const std::any&) {
                           Guard([this] { cooling_->CoolingPageRender(); });
                       },
                       {}});
    for (const screens::TunePage& tunePage : screens::kTunePages) {
        const std::string target = tunePage.tag;
        members.push_back({MakeButton(tunePage.tabKey, "TuneTab"),
                           [this, target](ui::CanvasEvent*, const std::any&) {
                               Guard([this, &target] { RenderContent(target); });
                           },
                           {}});
    }
    tuneTabs_ = std::make_unique<ui::ButtonSet>(std::move(members));
    tuneTabs_->SetActive(coolingTab);
    page.AddObject(tuneTabs_.get());
    tuning_->BuildTuneButtons(page);
    presets_->BuildStoreTune(page);
}

// Stands in for steps 4 to 9 of the constructor. It registers the pages itself, because
// RegisterPages would also add the question pages and the zone pages, which have no widgets on
// such a board.
void Terminal::BuildMonitorOnly() {
    // The Tune tab says why it is empty; reports and the display preferences stay.
    ui::Page& tune = PageOf("TuneTab");
    tune.AddObject(
        objectMgr_.AddText("MONITOR_ONLY_STR", "TuneTab", ui::TextArgs(_(kMonitorOnlyNote))));
    BuildReportButtons();
    ui::Page& preferences = PageOf("PreferenceTab");
    preferences.AddObject(objectMgr_.AddImage("TERM_SCREEN", "PreferenceTab"));
    preferences.AddObject(objectMgr_.AddText("APPLICATION_NAME_STR", "PreferenceTab",
                                             ui::TextArgs(APPLICATION_NAME_STRING)));
    preferences.AddObject(
        objectMgr_.AddText("VERSION_NUMBER_APP_STR", "PreferenceTab",
                           ui::TextArgs(_("Version: ") + VERSION_STRING_MAIN_APPLICATION)));
    cooling_->BuildPreferences(preferences);
    presets_->BuildToolTips(preferences);
    // Parents are registered before their children: the frame, the three tabs, then the reports.
    AddPage(kPage, std::nullopt, 500, 500);
    AddPage("TuneTab", kPage, 500, 500);
    AddPage("ReportTab", kPage, 0, 0);
    AddPage("PreferenceTab", kPage, 0, 0);
    for (const ReportButton& report : kReportButtons) {
        AddPage(report.page, "ReportTab", 0, 0);
    }
}

void Terminal::BuildReportButtons() {
    // Each row gets a button here, but only the keys in kReachableReports join the button set
    // below.
    for (const ReportButton& report : kReportButtons) {
        reportButtons_[report.key] = MakeButton(report.key, "ReportTab", _(report.label));
    }
    std::vector<ui::ButtonSetMember> members;
    for (const char* key : kReachableReports) {
        std::string page;
        for (const ReportButton& report : kReportButtons) {
            // Compared as strings, because == on two char pointers would compare addresses.
            if (std::string(report.key) == key) {
                page = report.page;
            }
        }
        // A key in kReachableReports without a row in kReportButtons makes at() throw while the
        // window is being built.
        members.push_back({reportButtons_.at(key),
                           [this, page](ui::CanvasEvent*, const std::any&) {
                               Guard([this, &page] { SpecRenderContent(page); });
                           },
                           {}});
    }
    reportTabs_ = std::make_unique<ui::ButtonSet>(std::move(members));
    reportTabs_->SetActive(reportButtons_.at("SYSTEM_BUTTON"));
    PageOf("ReportTab").AddObject(reportTabs_.get());
    reportScrollers_ = BuildReportPages(context_);
}

void Terminal::BuildPreferencesPage() {
    ui::Page& page = PageOf("PreferenceTab");
    page.AddObject(objectMgr_.AddImage("TERM_SCREEN", "PreferenceTab"));
    tuning_->BuildRestoreDefaults(page);
    ui::Button* redetect = MakeButton("REDETECT_FANS_BTN", "PreferenceTab");
    redetect->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) { Guard([this] { cooling_->RedetectFans(); }); },
        ui::ButtonState::active);
    page.AddObject(redetect);
    page.AddObject(objectMgr_.AddText("REDETECT_FANS_STR", "PreferenceTab",
                                      ui::TextArgs(_("Redetect fans on next reboot."))));
    page.AddObject(objectMgr_.AddText("APPLICATION_NAME_STR", "PreferenceTab",
                                      ui::TextArgs(APPLICATION_NAME_STRING)));
    page.AddObject(objectMgr_.AddText(
        "NOTICE_STR", "PreferenceTab",
        ui::TextArgs(_("Monitoring, cooling and tuning for Orvane(R) desktop boards"))));
    page.AddObject(
        objectMgr_.AddText("VERSION_NUMBER_APP_STR", "PreferenceTab",
                           ui::TextArgs(_("Version: ") + VERSION_STRING_MAIN_APPLICATION)));
    cooling_->BuildPreferences(page);
    presets_->BuildToolTips(page);
    // Unlike the two calls before it, this one has no counterpart in BuildMonitorOnly.
    presets_->BuildPowerStepping(page);
}

// The tag must have gone through MakePages, as both lookups throw otherwise. An absent parent is
// used for the frame page alone.
void Terminal::AddPage(const std::string& tag, const std::optional<std::string>& parent,
                       int interval, int drawInterval) {
    const ui::Point at = pagePositions_.at(tag);
    pageMgr_->AddPage(&PageOf(tag), at.x, at.y, tag, parent, interval, drawInterval);
}

void Terminal::RegisterPages() {
    AddPage(kPage, std::nullopt, 500, 500);
    // The main tabs' pages, then (once the fan modes are known) the pages under them.
    const auto addFixed = [this](bool mainTabs) {
        for (const FixedPage& page : kFixedPages) {
            // Splits the table into two passes: true takes the rows directly under the frame
            // (TuneTab, ReportTab, PreferenceTab), false takes the rest, such as Automatic under
            // TuneTab.
            if ((std::string(page.parent) == kPage) == mainTabs) {
                AddPage(page.tag, page.parent, page.interval, page.drawInterval);
            }
        }
    };
    addFixed(true);
    cooling_->RememberFanModes();
    addFixed(false);
    for (const ReportButton& report : kReportButtons) {
        AddPage(report.page, "ReportTab", 0, 0);
    }
    // Asked for only after RememberFanModes, and after the second pass has registered their
    // parent, Automatic.
    for (const std::string& tag : cooling_->ZonePageOrder()) {
        AddPage(tag, "Automatic", 0, 0);
    }
}

// Lists the registered pages, not all those created, in the order of the page manager's records.
std::vector<std::string> Terminal::PageTags() const {
    std::vector<std::string> tags;
    for (const ui::PageRecord& record : pageMgr_->Records()) {
        tags.push_back(record.tag);
    }
    return tags;
}

// Gives null for a page without a scroller, so callers have to check.
ReportScroller* Terminal::reportScroller(const std::string& page) const {
    const auto found = reportScrollers_.find(page);
    return found == reportScrollers_.end() ? nullptr : found->second.get();
}

// The area the screen picture covers within the drawer: a picture of 500 by 300 gives a rectangle
// at 114, 63 of that size.
QRect Terminal::ScreenArea() const {
    const QSize screen = TerminalImage(config_, "SCREEN_IMG").Size();
    return {kScreenPos.x, kScreenPos.y, screen.width(), screen.height()};
}

ui::Button* Terminal::reportButton(const std::string& key) const {
    const auto found = reportButtons_.find(key);
    return found == reportButtons_.end() ? nullptr : found->second;
}

void Terminal::RenderContent(const std::string& tag) {
    // Kept even when nothing is drawn yet, because OpenTerminal and CloseTerminal draw this page
    // again later.
    page_ = tag;
    if (!pagesRendered_) {
        // Under the main window only the closed drawer's frame can be seen: the pages
        // below it are drawn when the drawer first opens.
        std::erase(pagesAskedFor_, tag);
        // With the earlier entry erased, a repeated tag moves to the end: asking for A, B and A
        // leaves B, A, so the page asked for last is also drawn last.
        pagesAskedFor_.push_back(tag);
        ui::Page& frame = PageOf(kPage);
        const ui::Point at = pagePositions_.at(kPage);
        frame.RaisePage();
        frame.UpdateObjects();
        frame.RenderObject(at.x, at.y);
        return;
    }
    pageMgr_->RenderPage(tag);
}

void Terminal::RenderPagesOnce() {
    if (pagesRendered_) {
        return;
    }
    // Set before any drawing, so that a RenderContent call reached from here on draws its page
    // instead of adding it to the list.
    pagesRendered_ = true;
    // The pages asked for while the drawer was closed become the shown ones among their
    // siblings, as they would have been had they been drawn then.
    for (const std::string& tag : std::exchange(pagesAskedFor_, {})) {
        pageMgr_->RenderPage(tag);
    }
    if (context_.engine.traits().firmwareSetup) {
        // A fan mode switched meanwhile swaps the zone page shown for the one of that mode.
        const auto shown = [this](const char* tag) { return pageMgr_->IsRendered(tag) != 0; };
        const bool cpuManual = cooling_->cpuManualMode() != 0;
        const bool systemManual = cooling_->systemManualMode() != 0;
        // Looks for the page of the mode not in force. In manual mode a shown CpuZoneTab is out of
        // date and CpuZoneRender runs; if CpuZoneTabManual is already shown, nothing is done.
        if (shown(cpuManual ? "CpuZoneTab" : "CpuZoneTabManual")) {
            cooling_->CpuZoneRender();
        }
        // Both system zones follow the one system fan mode, and at most one of them is drawn again
        // here, with zone A tested first.
        if (shown(systemManual ? "ZoneATab" : "ZoneATabManual")) {
            cooling_->ZoneARender();
        } else if (shown(systemManual ? "ZoneBTab" : "ZoneBTabManual")) {
            cooling_->ZoneBRender();
        }
    }
    pageMgr_->InitPages();
}

// Handles a click on a main tab, which can also open a closed drawer without the terminal button
// being pressed.
void Terminal::MyCallback(const std::string& tag) {
    RenderPagesOnce();
    if (context_.engine.traits().firmwareSetup) {
        // Both calls come before the new page is drawn. They are left out without firmware setup,
        // where the tuning and cooling pages were not filled.
        cooling_->TakeRollbackPoints();
        tuning_->CancelChanges(true, true);
    }
    // Puts the terminal button in the state that goes with an open drawer, since the tab may be
    // what opens it.
    termButton_->SetState(ui::ButtonState::active);
    RenderContent(tag);
    if (!openDrawer_) {
        OpenDrawer();
        openDrawer_ = true;
    }
}

void Terminal::OpenTerminal() {
    if (!pagesRendered_) {
        // Drawn once the button's click is over (the frame and its button are drawn again),
        // before the slide's first step; the page shown goes back on top.
        after(0, [this] {
            Guard([this] {
                // Tested again because a click on a tab may have drawn the pages before this
                // delayed call runs.
                if (!pagesRendered_) {
                    RenderPagesOnce();
                    RenderContent(page_);
                }
            });
        });
    }
    OpenDrawer();
    // Without an argument the set goes back to the tab it remembers, which BuildFrame made Tune to
    // begin with.
    mainTabs_->SetActive();
    mainTabs_->RenderObject();
    openDrawer_ = true;
}

void Terminal::CloseTerminal() {
    CloseDrawer();
    mainTabs_->ClearActive();
    mainTabs_->RenderObject();
    // The delayed call runs after this method has returned, so it takes its own copy of the page's
    // tag.
    const std::string shown = page_;
    after(200, [this, shown] { Guard([this, &shown] { RenderContent(shown); }); });
    openDrawer_ = false;
}

// Draws the page first and its report button after it. A tag that belongs to no report is simply
// rendered.
void Terminal::SpecRenderContent(const std::string& tag) {
    RenderContent(tag);
    for (const ReportButton& report : kReportButtons) {
        if (tag == report.page) {
            reportButtons_.at(report.key)->RenderObject();
        }
    }
}

void Terminal::DrawMe(std::optional<ui::Point> where) {
    if (where) {
        // Remembered, so that later calls without a point keep moving the drawer relative to the
        // same place.
        masterloc = *where;
    }
    ui::Point offset;
    // A step outside the path, as when the path is empty, leaves the offset at its default.
    if (loc >= 0 && loc < static_cast<int>(Path.size())) {
        offset = Path[static_cast<std::size_t>(loc)];
    }
    // The drawer has half its height during the first third of the path and its full height after
    // that. With 30 steps, 0 to 9 use half and 10 onwards use all of it.
    const int third = static_cast<int>(Path.size()) / 3;
    const int height = loc < third ? maxheight / 2 : maxheight;
    // The fixed size has to change before setGeometry, because Qt holds a widget's geometry within
    // its minimum and maximum size and would keep the old height.
    if (this->height() != height) {
        setFixedSize(maxwidth, height);
    }
    setGeometry(offset.x + masterloc.x, offset.y + masterloc.y, maxwidth, height);
    update();
}

} // namespace qmon::windows
