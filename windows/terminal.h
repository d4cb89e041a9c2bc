#pragma once
// The terminal: the large drawer that slides up out of the main window's top edge. Closed,
// only its tab strip (the top 36 pixels) shows above the main window; the terminal button
// and the three main tabs (Tune, Reports, Preferences) open it. It shows the tuning pages
// (cooling, processor, memory, bus), the system report and the preferences.
//
// This file holds the window, its slide, the page tree, the frame widgets and the
// navigation between pages; the pages' contents are built by its parts (TerminalTuning,
// TerminalCooling, TerminalPresets, the report pages) over a TerminalContext. Everything runs on
// the GUI thread: the terminal gives the worker pool no periodic work.

#include "engine/qmon_engine.h"
#include "platform/threads/thread_manager.h"
#include "tuning/tuning_models.h"
#include "ui/button.h"
#include "ui/object_manager.h"
#include "ui/page.h"
#include "ui/page_manager.h"
#include "ui/skin_file.h"
#include "ui/window_base.h"
#include "windows/terminal_context.h"
#include "windows/window_services.h"

#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qmon::windows {

class ReportScroller;
class TerminalCooling;
class TerminalPresets;
class TerminalTuning;

class Terminal : public ui::TrayWindow, public TerminalPages {
public:
    static constexpr const char* kSection = "TerminalTray";
    static constexpr const char* kPage = "TerminalTray";
    // Pixels of the closed drawer above the main window, and the slide's steps.
    static constexpr int kClosedVisible = 36;
    static constexpr int kSlideSteps = 24;

    // Builds the whole terminal: frame, tabs, pages and their widgets. Throws on any failure: a
    // missing skin key, an unrecognised burn-in style, clocks the generator refuses.
    Terminal(ui::WindowBase* mainWindow, ThreadManager* thread, const ui::IniFile& config,
             ui::OManager& objectMgr, engine::QMONEngine& engine, const tuning::Models& models,
             WindowServices services);
    ~Terminal() override;

    // Renders the page path of `tag` and records it as `page`.
    void RenderContent(const std::string& tag) override;
    // The main tabs' action: new cooling rollback points, the question choices dropped,
    // the page of `tag` shown and the drawer opened.
    void MyCallback(const std::string& tag);
    void OpenTerminal();
    // Draws every page once, the first time the drawer opens: a drawer that is never opened
    // costs neither the time nor the memory of the pages it never shows.
    void RenderPagesOnce();
    void CloseTerminal();
    // The report tabs' action.
    void SpecRenderContent(const std::string& tag);
    // The slide's current point beside the main window; half height for the first third.
    void DrawMe(std::optional<ui::Point> masterloc = std::nullopt) override;
    int drawRequest() override { return 1; }

    // State.
    const std::string& page() const override { return page_; }
    // Puts `page` back after actions that rendered other pages.
    void SetPage(std::string tag) override { page_ = std::move(tag); }
    bool drawerOpen() const { return openDrawer_; }

    // The parts of the terminal and what they share.
    engine::QMONEngine& engine() const { return context_.engine; }
    const tuning::Models& models() const { return context_.models; }
    const WindowServices& services() const { return services_; }
    TerminalTuning& tuning() const { return *tuning_; }
    TerminalCooling& cooling() const { return *cooling_; }
    TerminalPresets& presets() const { return *presets_; }
    // The page object of `tag`; throws when there is none.
    ui::Page& PageOf(const std::string& tag) const override;
    // The object manager that builds the terminal's widgets (its typed builders).
    ui::OManager& widgets() const { return objectMgr_; }
    ui::Button* MakeButton(const std::string& key, const std::string& section,
                           std::optional<std::string> label = std::nullopt,
                           std::optional<std::string> help = std::nullopt) override;
    // Runs a user action; an error is shown in an error box (or collected, see below).
    void Guard(const std::function<void()>& action) const override;
    // Runs `steps`, in which each Guard collects its error instead of showing it; returns
    // the errors in the order they happened.
    std::vector<std::string> CollectErrors(const std::function<void()>& steps) const override;

    // Inspection.
    ui::PManager* pageManager() const override { return pageMgr_.get(); }
    ui::Button* terminalButton() const override { return termButton_; }
    ui::ButtonSet* mainTabs() const { return mainTabs_.get(); }
    ui::ButtonSet* tuneTabs() const { return tuneTabs_.get(); }
    ui::ButtonSet* reportTabs() const { return reportTabs_.get(); }
    ui::Button* reportButton(const std::string& key) const;
    // The scrolling of a report page (null for pages of categories the board does not report).
    ReportScroller* reportScroller(const std::string& page) const;
    // The screen the tune and report pages are drawn on, in canvas coordinates.
    QRect ScreenArea() const override;
    std::vector<std::string> PageTags() const;

private:
    void MakePages();
    void BuildFrame();
    void BuildTunePage();
    // The terminal of a board without firmware setup: a Tune tab that says why it has no
    // controls, the reports, the display preferences; no save anywhere.
    void BuildMonitorOnly();
    void BuildReportButtons();
    void BuildPreferencesPage();
    void RegisterPages();
    void AddPage(const std::string& tag, const std::optional<std::string>& parent, int interval,
                 int drawInterval);

    const ui::IniFile& config_;
    ui::OManager& objectMgr_;
    WindowServices services_;
    // What the parts work with.
    TerminalContext context_;

    std::string page_;
    bool openDrawer_ = false;
    bool pagesRendered_ = false;
    // The pages shown while the drawer had never opened, in the order they were asked for:
    // they are made the shown ones when the pages are first drawn.
    std::vector<std::string> pagesAskedFor_;
    // While CollectErrors runs: where Guard puts the errors.
    mutable std::vector<std::string>* collected_ = nullptr;

    std::unique_ptr<ui::PManager> pageMgr_;
    std::map<std::string, std::unique_ptr<ui::Page>> pages_;
    std::map<std::string, ui::Point> pagePositions_;

    ui::Button* termButton_ = nullptr;
    std::unique_ptr<ui::ButtonSet> mainTabs_;
    std::unique_ptr<ui::ButtonSet> tuneTabs_;
    std::map<std::string, ui::Button*> reportButtons_;
    std::unique_ptr<ui::ButtonSet> reportTabs_;

    std::map<std::string, std::unique_ptr<ReportScroller>> reportScrollers_;

    std::unique_ptr<TerminalTuning> tuning_;
    std::unique_ptr<TerminalCooling> cooling_;
    std::unique_ptr<TerminalPresets> presets_;
};

} // namespace qmon::windows
