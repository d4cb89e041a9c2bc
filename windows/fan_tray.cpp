/*
 * Builds the drawer that shows the fans and lets the user switch them between automatic and
 * manual. Clicks and slider moves run through `Attempt`; a mode click changes the cooling model
 * first, then informs the engine and restyles the faces, and a failure resets the display from the
 * modes the model reports. Two other paths reach the same state: an engine preset message runs
 * `FanTrayUpdate`, and a timer runs `GuardFans`. When the fans are locked the controls only
 * display, and the guard is not started.
 */
#include "windows/fan_tray.h"

#include "cooling/cooling.h"
#include "cooling/cooling_constants.h"
#include "engine/engine_constants.h"
#include "platform/message_catalog.h"
#include "ui/slide_path.h"
#include "ui/user_errors.h"
#include "windows/caption_text.h"
#include "windows/monitor_only.h"

#include <QTimer>

namespace qmon::windows {

namespace {

// A free function because the base class needs the picture before any `FanTray` member exists; the
// skin key must yield at least one picture.
ui::Picture Background(const ui::IniFile& config) {
    return config.get_image(FanTray::kSection, "BKGD_IMG").front();
}

// A face's look: "norm" for a fan held by hand, "alt" for one the controller runs.
const char* Look(bool manual) {
    return manual ? "norm" : "alt";
}

ui::Value FanValue(const cooling::Fan* fan) {
    const cooling::FanReading reading = fan->GetCurrentValue();
    return ui::FanReading{ui::Number(reading.rpm), ui::Number(reading.duty)};
}

} // namespace

// The index carries meaning: 0 is the processor fan and 1 to 3 are the system fans, as the ranges
// given to `Restyle` and `ShowFanModes` assume. The sensors do not follow that order: fan 1 reads
// SENSOR_VFAN3 and fan 3 reads SENSOR_VFAN2. `BuildControl` indexes without a bounds check, so the
// board's fan count must not exceed four.
const std::array<FanTray::Control, 4> FanTray::kControls = {{
    {"processor fan", cooling::SENSOR_VFAN1, "CPU_FAN_SLIDER", "CPU_FAN_LOCKED_SLIDER",
     "CPU_FAN_DISABLED_SLIDER", "CPU_FAN"},
    {"fan 1", cooling::SENSOR_VFAN3, "FAN1_SLIDER", "FAN1_LOCKED_SLIDER", "FAN1_DISABLED_SLIDER",
     "FAN1"},
    {"fan 2", cooling::SENSOR_VFAN4, "FAN2_SLIDER", "FAN2_LOCKED_SLIDER", "FAN2_DISABLED_SLIDER",
     "FAN2"},
    {"fan 3", cooling::SENSOR_VFAN2, "FAN3_SLIDER", "FAN3_LOCKED_SLIDER", "FAN3_DISABLED_SLIDER",
     "FAN3"},
}};

FanTray::FanTray(ui::WindowBase* mainWindow, ThreadManager* thread, const ui::IniFile& config,
                 ui::OManager& objectMgr, engine::QMONEngine& engine, const tuning::Models& models,
                 ui::WManager& windowMgr)
    : ui::TrayWindow(mainWindow, Background(config), thread), engine_(engine), models_(models),
      windowMgr_(windowMgr) {
    pageMgr_ = std::make_unique<ui::PManager>(*this, *thread);
    hide();

    const int mainWidth = mainWindow->Width();
    // Closed, the drawer's right edge lines up with the main window's; open, only 40 pixels stay
    // behind it. With a main window 800 wide and a drawer 300 wide, x runs from 500 to 760,
    // leaving 260 pixels in view.
    SetPath(ui::RenderPath({mainWidth - Width(), 38}, {mainWidth - 40, 38}, 16));

    page_ = std::make_unique<ui::Page>(canvas());

    cooling::Cooling& cooling = *models_.cooling;
    // Set before `BuildControl` runs, which picks the locked faces from it.
    fansLocked_ = cooling.GetStraynLockFlag() != 0;
    const auto makeButton = [&objectMgr](const char* key) {
        return objectMgr.AddButton(key, kSection);
    };
    autoButton_ = makeButton("AUTO_BUTTON");
    manualButton_ = makeButton("MANUAL_BUTTON");
    autoSystemButton_ = makeButton("AUTO_SYSTEM_BUTTON");
    manualSystemButton_ = makeButton("MANUAL_SYSTEM_BUTTON");
    const auto member = [this](ui::Button* button, void (FanTray::*handler)()) {
        return ui::ButtonSetMember{button,
                                   [this, handler](ui::CanvasEvent*, const std::any&) {
                                       if (fansLocked_) {
                                           ShowRealModes(); // nothing may be changed
                                           return;
                                       }
                                       (this->*handler)();
                                   },
                                   {}};
    };
    cpuSet_ = std::make_unique<ui::ButtonSet>(
        std::vector<ui::ButtonSetMember>{member(autoButton_, &FanTray::CpuAutoModeButton),
                                         member(manualButton_, &FanTray::CpuManualModeButton)});
    systemSet_ = std::make_unique<ui::ButtonSet>(std::vector<ui::ButtonSetMember>{
        member(autoSystemButton_, &FanTray::SystemAutoModeButton),
        member(manualSystemButton_, &FanTray::SystemManualModeButton)});
    cpuSet_->SetActive(cooling.GetCpuFanMode() != 0 ? manualButton_ : autoButton_);
    ShowSystemGroup(cooling.GetSystemFanGroupMode());
    page_->AddObject(cpuSet_.get());
    page_->AddObject(systemSet_.get());

    // Each face shows its own fan's mode: outputs of their own may differ.
    const int count = engine.traits().fanCount;
    for (int i = 0; i < count; ++i) {
        BuildControl(i, objectMgr);
    }

    if (fansLocked_) {
        page_->AddObject(
            objectMgr.AddText("FANS_LOCKED_STR", kSection, ui::TextArgs(_(kFansLockedNote))));
    }
    pageMgr_->AddPage(page_.get(), 0, 0, kPage, std::nullopt, 500, 500);
    engine.RegisterMessageHandler(engine::DATA_CHANGE, engine::PRESET,
                                  [this](std::optional<int>) { FanTrayUpdate(); });
    pageMgr_->InitPages();

    if (fansLocked_) {
        return; // nothing to force or guard: the fans stay as the system runs them
    }
    // Switches the model as well as the button. This runs outside `Attempt`, so a failure leaves
    // the constructor as an exception.
    if (CpuFanForcedManual()) {
        cpuSet_->SetActive(manualButton_);
        CpuManualMode();
        cpuSet_->RenderObject();
    }

    // A fan held by hand is handed back to the controller when its zone gets too hot.
    guardTimer_ = new QTimer(this);
    guardTimer_->setInterval(kGuardIntervalMs);
    connect(guardTimer_, &QTimer::timeout, this, [this] { GuardFans(); });
    guardTimer_->start();
}

FanTray::~FanTray() {
    // The manager goes first, while the page and the button sets it works with still exist.
    pageMgr_.reset();
}

// Picks one of three controls for slot `i`: a slider for a fan that may be set, a locked gauge for
// one that may not, and a disabled gauge for a fan that is not there. The first two get a value
// source and fill `fans_` and `present_`, through which later restyling finds them.
void FanTray::BuildControl(int i, ui::OManager& widgets) {
    const Control& control = kControls[static_cast<std::size_t>(i)];
    const std::size_t index = static_cast<std::size_t>(i);
    cooling::Fan* fan = models_.cooling->FindFan(control.sensor);
    // Only a fan the board does not report shows the disabled control. A skin key or picture
    // that cannot be built is an interface error: it propagates to the start-up, which shows
    // it and logs its cause.
    if (fan != nullptr) {
        // A board that names its sensors shows the fan's name over a face without a caption.
        std::optional<std::string> name;
        if (engine_.traits().sensorNames) {
            name = fan->BoardName();
        }
        const std::string group = control.group;
        ui::Gauge* gauge = nullptr;
        if (fan->Locked.load() || fansLocked_) {
            gauge = widgets.AddGauge(name ? group + "_NAMED_LOCKED_SLIDER" : control.lockedKey,
                                     kSection);
        } else {
            ui::ObjectArgs args;
            args.options = Look(fan->GetManualMode() != 0);
            auto* slider = widgets.AddSlider(name ? group + "_NAMED_SLIDER" : control.sliderKey,
                                             kSection, args);
            if (i == 0) {
                slider->callback = [this, fan](int duty) {
                    Attempt([fan, duty] { fan->SetCurrentPwmDutyPercentButton(duty); });
                };
            } else {
                slider->callback = [this, fan](int duty) {
                    Attempt([fan, duty] { fan->SetCurrentPwmDutyPercent(duty); });
                };
            }
            gauge = slider;
        }
        // The source and the slider callbacks hold the bare pointer, so the fan must live as long
        // as they do.
        page_->AddObject(gauge, [fan] { return FanValue(fan); });
        if (name) {
            page_->AddObject(
                widgets.AddText(group + "_NAME", kSection,
                                ui::TextArgs(CaptionText(*name, kFanCaptionCharacters))));
        }
        controls_[index] = gauge;
        fans_[index] = fan;
        present_[index] = true;
        return;
    }
    auto* disabled = widgets.AddGauge(control.disabledKey, kSection);
    page_->AddObject(disabled);
    controls_[index] = disabled;
    // Keeps `Restyle` from giving the disabled face a mode's look.
    present_[index] = false;
}

void FanTray::RenderContent(const std::string& page) {
    pageMgr_->RenderPage(page);
}

// While this holds, the processor fan may not go automatic: `CpuAutoMode` does nothing, the
// automatic button lights the manual one again, and a preset update is taken as manual.
bool FanTray::CpuFanForcedManual() const {
    return engine_.platform().ProcessorInfoBressel != 0 && engine_.StraynType() == engine::STRAYN6E;
}

ui::Button* FanTray::button(const std::string& key) const {
    for (ui::Button* b : {autoButton_, manualButton_, autoSystemButton_, manualSystemButton_}) {
        if (b->tag() == key) {
            return b;
        }
    }
    return nullptr;
}

// Gives one look to the present faces from `from` to `to`, both included, after a switch of the
// whole range; `ShowFanModes` instead asks each fan.
void FanTray::Restyle(int from, int to, const std::string& look) {
    for (int i = from; i <= to; ++i) {
        if (present_[static_cast<std::size_t>(i)]) {
            controls_[static_cast<std::size_t>(i)]->ChangeState(look);
        }
    }
}

void FanTray::ShowFanModes(int from, int to) {
    for (int i = from; i <= to; ++i) {
        const cooling::Fan* fan = fans_[static_cast<std::size_t>(i)];
        if (fan != nullptr) {
            controls_[static_cast<std::size_t>(i)]->ChangeState(Look(fan->GetManualMode() != 0));
        }
    }
}

// Only marks the button; once the page is up, callers redraw `systemSet_` themselves.
void FanTray::ShowSystemGroup(cooling::FanGroupMode mode) {
    switch (mode) {
    case cooling::FanGroupMode::Automatic:
        systemSet_->SetActive(autoSystemButton_);
        break;
    case cooling::FanGroupMode::Manual:
        systemSet_->SetActive(manualSystemButton_);
        break;
    case cooling::FanGroupMode::Mixed:
        // Neither button is lit, so a click on either switches every system fan.
        systemSet_->ClearActive();
        break;
    }
}

void FanTray::SystemAutoMode() {
    // The model goes first: if it throws, neither the engine nor the faces announce the switch.
    // The message's last argument is 0 for automatic and 1 for manual.
    models_.cooling->SetManualModeSystem(0);
    engine_.MessageHandler(engine::DATA_CHANGE, engine::AUTO_MAN_SYS_FAN, 0);
    Restyle(1, 3, "alt");
}

void FanTray::SystemManualMode() {
    models_.cooling->SetManualModeSystem(1);
    engine_.MessageHandler(engine::DATA_CHANGE, engine::AUTO_MAN_SYS_FAN, 1);
    Restyle(1, 3, "norm");
}

void FanTray::CpuAutoMode() {
    if (CpuFanForcedManual()) {
        return;
    }
    models_.cooling->SetManualModeCpu(0);
    engine_.MessageHandler(engine::DATA_CHANGE, engine::AUTO_MAN_CPU_FAN, 0);
    Restyle(0, 0, "alt");
}

void FanTray::CpuManualMode() {
    models_.cooling->SetManualModeCpu(1);
    engine_.MessageHandler(engine::DATA_CHANGE, engine::AUTO_MAN_CPU_FAN, 1);
    Restyle(0, 0, "norm");
}

void FanTray::SystemAutoModeButton() {
    Attempt([this] {
        SystemAutoMode();
        // Sent here and not from `SystemAutoMode`, because `FanTrayUpdate` calls that method while
        // handling a preset and would otherwise answer the preset with UNPRESET.
        engine_.MessageHandler(engine::DATA_CHANGE, engine::UNPRESET);
    });
}

void FanTray::SystemManualModeButton() {
    Attempt([this] {
        SystemManualMode();
        engine_.MessageHandler(engine::DATA_CHANGE, engine::UNPRESET);
    });
}

void FanTray::CpuManualModeButton() {
    Attempt([this] {
        CpuManualMode();
        engine_.MessageHandler(engine::DATA_CHANGE, engine::UNPRESET);
    });
}

void FanTray::CpuAutoModeButton() {
    Attempt([this] {
        if (CpuFanForcedManual()) {
            // The click is undone on screen, and the return skips UNPRESET because the fan stays
            // manual.
            cpuSet_->SetActive(manualButton_);
            CpuManualMode();
            cpuSet_->RenderObject();
            return;
        }
        CpuAutoMode();
        engine_.MessageHandler(engine::DATA_CHANGE, engine::UNPRESET);
    });
}

// Runs a user's change and catches standard exceptions. `lastError_` holds the text last reported:
// twenty equal failures in one drag give one message, and a success clears it so that the same
// failure is reported afresh later. The display is reset on every failure, reported or not.
void FanTray::Attempt(const std::function<void()>& action) {
    try {
        action();
        lastError_.clear();
    } catch (const std::exception& error) {
        // One message for a failure however often a drag repeats it.
        if (lastError_ != error.what()) {
            lastError_ = error.what();
            ui::ReportUserError(error);
        }
        ShowRealModes();
    }
}

// Calls no setter of the cooling model: it reads the modes back and brings buttons, faces and
// engine in line with them. Standard exceptions end here, which lets the catch blocks of `Attempt`
// and `GuardFans` call it.
void FanTray::ShowRealModes() {
    try {
        const bool cpuManual = models_.cooling->GetCpuFanMode() != 0;
        const bool systemManual = models_.cooling->GetSystemFanMode() != 0;
        cpuSet_->SetActive(cpuManual ? manualButton_ : autoButton_);
        Restyle(0, 0, Look(cpuManual));
        cpuSet_->RenderObject();
        ShowSystemGroup(models_.cooling->GetSystemFanGroupMode());
        ShowFanModes(1, 3);
        systemSet_->RenderObject();
        // The terminal's zone pages follow the modes the fans really have.
        engine_.MessageHandler(engine::DATA_CHANGE, engine::AUTO_MAN_CPU_FAN, cpuManual ? 1 : 0);
        engine_.MessageHandler(engine::DATA_CHANGE, engine::AUTO_MAN_SYS_FAN, systemManual ? 1 : 0);
        // The pointer may still rest on the button whose action failed: it becomes hot again
        // at once, so that the next click on it counts.
        canvas()->GenerateEnter();
    } catch (const std::exception&) {
        // The modes cannot be read either: the buttons stay as they are.
    }
}

void FanTray::GuardFans() {
    std::vector<cooling::GuardEvent> events;
    try {
        events = models_.cooling->ThermalGuard();
        // One good run ends the series, so a later failure is reported again.
        guardFailing_ = false;
    } catch (const std::exception& error) {
        // A fan could not be handed back: the guard tries again at its next run, and the
        // user is told once for the whole run of failures.
        ShowRealModes();
        if (!guardFailing_) {
            guardFailing_ = true;
            ui::ReportUserError(error);
        }
        return;
    }
    if (events.empty()) {
        return;
    }
    ShowRealModes();
    engine_.MessageHandler(engine::DATA_CHANGE, engine::UNPRESET);
    for (const cooling::GuardEvent& event : events) {
        // The box gets the translated text; the log keeps the untranslated one with its detail, in
        // the form "message (detail)".
        ui::ReportUserError(_(event.message),
                            std::string(event.message) + " (" + event.detail + ")");
    }
}

// Runs on an engine preset message. The modes are read from the model and, unless the system group
// is mixed, set again through the mode methods, which inform the engine and restyle the faces. It
// runs outside `Attempt`, so a failure reaches the caller.
void FanTray::FanTrayUpdate() {
    const bool cpuManual = models_.cooling->GetCpuFanMode() != 0 || CpuFanForcedManual();
    cpuSet_->SetActive(cpuManual ? manualButton_ : autoButton_);
    if (cpuManual) {
        CpuManualMode();
    } else {
        CpuAutoMode();
    }
    cpuSet_->RenderObject();
    const cooling::FanGroupMode system = models_.cooling->GetSystemFanGroupMode();
    ShowSystemGroup(system);
    if (system == cooling::FanGroupMode::Manual) {
        SystemManualMode();
    } else if (system == cooling::FanGroupMode::Automatic) {
        SystemAutoMode();
    } else {
        // Nothing is switched that the user did not ask for: the faces show each fan's mode.
        ShowFanModes(1, 3);
        // A mixed group counts as manual for the engine, though no fan is switched.
        engine_.MessageHandler(engine::DATA_CHANGE, engine::AUTO_MAN_SYS_FAN, 1);
    }
    systemSet_->RenderObject();
}

} // namespace qmon::windows
