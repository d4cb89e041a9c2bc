#pragma once
// The fan tray: a drawer that slides out to the right of the main window with one control
// per board fan and two pairs of buttons that put the processor fan, and the system fans as
// a group, under automatic or manual control. In manual mode a fan's slider sets its duty.
// Every face shows its own fan's mode; when the system fans' modes differ (outputs of their
// own, left so by another program) neither system button is lit.

#include "engine/qmon_engine.h"
#include "platform/threads/thread_manager.h"
#include "tuning/tuning_models.h"
#include "ui/button.h"
#include "ui/gauge.h"
#include "ui/object_manager.h"
#include "ui/page.h"
#include "ui/page_manager.h"
#include "ui/skin_file.h"
#include "ui/slider_gauge.h"
#include "ui/window_base.h"
#include "ui/window_manager.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace qmon::cooling {
class Fan;
enum class FanGroupMode;
} // namespace qmon::cooling

namespace qmon::windows {

class FanTray : public ui::TrayWindow {
public:
    static constexpr const char* kSection = "FanTray";
    static constexpr const char* kPage = "FanTray";

    // One fan control of the tray.
    struct Control {
        const char* name;
        std::int32_t sensor;
        const char* sliderKey;
        const char* lockedKey;
        const char* disabledKey;
        // The start of the keys of the face without a caption and of its name text
        // (<group>_NAMED_SLIDER, <group>_NAMED_LOCKED_SLIDER, <group>_NAME), for a board that
        // names its sensors.
        const char* group;
    };
    static const std::array<Control, 4> kControls;

    FanTray(ui::WindowBase* mainWindow, ThreadManager* thread, const ui::IniFile& config,
            ui::OManager& objectMgr, engine::QMONEngine& engine, const tuning::Models& models,
            ui::WManager& windowMgr);
    ~FanTray() override;

    void RenderContent(const std::string& page);
    // The tray draws even while the window group is dragged.
    int drawRequest() override { return 1; }

    void FanTrayUpdate();
    void SystemAutoMode();
    void SystemManualMode();
    void CpuAutoMode();
    void CpuManualMode();
    void SystemAutoModeButton();
    void SystemManualModeButton();
    void CpuAutoModeButton();
    void CpuManualModeButton();

    // True when a Bressel processor sits on a STRAYN6E chip: the processor fan stays manual.
    bool CpuFanForcedManual() const;
    // True when the fan controller reported its fans locked as the tray was built: every
    // face is read-only, the mode switches do nothing and the tray says why.
    bool fansLocked() const { return fansLocked_; }

    // Hands fans held by hand back to automatic when their zone reaches its All Fans On
    // limit or its temperature cannot be read, shows the modes as they now are and tells the
    // user why (through ui::ReportUserError). Runs every second.
    void GuardFans();
    static constexpr int kGuardIntervalMs = 1000;

    // Inspection.
    ui::PManager* pageManager() const { return pageMgr_.get(); }
    ui::ButtonSet* cpuSet() const { return cpuSet_.get(); }
    ui::ButtonSet* systemSet() const { return systemSet_.get(); }
    ui::Button* button(const std::string& key) const;
    // The control of fan i (0 processor fan, 1-3 fans 1-3): slider, locked or disabled
    // gauge, or null when the tray has none.
    ui::Gauge* control(int i) const { return controls_.at(static_cast<std::size_t>(i)); }
    bool present(int i) const { return present_.at(static_cast<std::size_t>(i)); }

private:
    // The face of fan i in the look of its fan's own mode.
    void BuildControl(int i, ui::OManager& widgets);
    void Restyle(int from, int to, const std::string& look);
    // Faces from..to in the looks of their fans' own modes.
    void ShowFanModes(int from, int to);
    // Lights the system group's button of `mode`, none when the fans' modes differ.
    void ShowSystemGroup(cooling::FanGroupMode mode);
    // Runs a user's fan action; a failure is reported once and the buttons go back to the
    // modes the fans really have.
    void Attempt(const std::function<void()>& action);
    // The buttons, the sliders' looks and the terminal's zone pages from the fans' modes.
    void ShowRealModes();

    engine::QMONEngine& engine_;
    const tuning::Models& models_;
    ui::WManager& windowMgr_;
    std::unique_ptr<ui::PManager> pageMgr_;
    std::unique_ptr<ui::Page> page_;

    ui::Button* autoButton_ = nullptr;
    ui::Button* manualButton_ = nullptr;
    ui::Button* autoSystemButton_ = nullptr;
    ui::Button* manualSystemButton_ = nullptr;
    std::unique_ptr<ui::ButtonSet> cpuSet_;
    std::unique_ptr<ui::ButtonSet> systemSet_;
    std::array<ui::Gauge*, 4> controls_{};
    std::array<cooling::Fan*, 4> fans_{}; // the fan of each face; null without one
    std::array<bool, 4> present_{};
    std::string lastError_;
    // True from a failed guard run until one gets through.
    bool guardFailing_ = false;
    bool fansLocked_ = false;
    QTimer* guardTimer_ = nullptr;
};

} // namespace qmon::windows
