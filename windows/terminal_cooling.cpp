#include "windows/terminal_cooling.h"

#include "cooling/cooling.h"
#include "platform/message_catalog.h"
#include "windows/terminal.h"

namespace qmon::windows {

namespace {

constexpr const char* kAutomatic = "Automatic";

ui::ObjectArgs TextArgs(std::string text) {
    ui::ObjectArgs args;
    args.str = std::move(text);
    return args;
}

} // namespace

TerminalCooling::TerminalCooling(Terminal& terminal) : terminal_(terminal) {}

TerminalCooling::~TerminalCooling() = default;

bool TerminalCooling::HasZoneB() const {
    return terminal_.engine().ChipsetNumber != "712";
}

bool TerminalCooling::OffsetKind() const {
    return terminal_.engine().CpuTempIsOffset != 0;
}

std::vector<std::string> TerminalCooling::ZonePageTags() const {
    std::vector<std::string> tags = {"CpuZoneTab", "CpuZoneTabManual", "ZoneATab",
                                     "ZoneATabManual"};
    if (HasZoneB()) {
        tags.insert(tags.end(), {"ZoneBTab", "ZoneBTabManual"});
    }
    return tags;
}

void TerminalCooling::RememberFanModes() {
    cooling::Cooling& cooling = *terminal_.engine().Cooling;
    cpuManualMode_ = cooling.GetCpuFanMode();
    systemManualMode_ = cooling.GetSystemFanMode();
}

std::vector<std::string> TerminalCooling::ZonePageOrder() const {
    std::vector<std::string> order = ZonePageTags();
    if (cpuManualMode_ != 0) {
        std::swap(order[0], order[1]);
    }
    return order;
}

void TerminalCooling::Build() {
    ui::Page& screen = terminal_.PageOf(kAutomatic);
    screen.AddObject(terminal_.Object("GREY_BAR", "IMG", kAutomatic));
    const char* note = OffsetKind()
                           ? "Note: Thermal measurements are approximate. TCC Offset is the "
                             "number of\n          degrees before the Thermal Control "
                             "Circuit(TCC) is activated."
                           : "Note:  Thermal measurements are approximate";
    screen.AddObject(terminal_.Object("THERM_NOTE_STR", "STRING", kAutomatic, TextArgs(_(note))));

    std::vector<ui::ButtonSetMember> members;
    const auto member = [this](const char* key, void (TerminalCooling::*render)()) {
        return ui::ButtonSetMember{terminal_.MakeButton(key, kAutomatic),
                                   [this, render](ui::CanvasEvent*, const std::any&) {
                                       terminal_.Guard([this, render] { (this->*render)(); });
                                   },
                                   {}};
    };
    members.push_back(member("CPU_ZONE_TAB", &TerminalCooling::CpuZoneRender));
    members.push_back(member("ZONE_A_TAB", &TerminalCooling::ZoneARender));
    if (HasZoneB()) {
        members.push_back(member("ZONE_B_TAB", &TerminalCooling::ZoneBRender));
    }
    ui::Button* first = members.front().button;
    zoneTabs_ = std::make_unique<ui::ButtonSet>(std::move(members));
    zoneTabs_->SetActive(first);
    screen.AddObject(zoneTabs_.get());

    // The greyed-out pictures of the zones whose fans are manual.
    terminal_.PageOf("CpuZoneTabManual")
        .AddObject(terminal_.Object(OffsetKind() ? "GREYED_OUT_IMG_TCC" : "GREYED_OUT_IMG", "IMG",
                                    "CpuZoneTabManual"));
    terminal_.PageOf("ZoneATabManual")
        .AddObject(terminal_.Object("GREYED_OUT_IMG", "IMG", "ZoneATabManual"));
    if (HasZoneB()) {
        terminal_.PageOf("ZoneBTabManual")
            .AddObject(terminal_.Object("GREYED_OUT_IMG", "IMG", "ZoneBTabManual"));
    }
}

void TerminalCooling::TakeRollbackPoints() {
    // The zone boxes and the chassis-fan-off check box take their rollback points here.
}

void TerminalCooling::Rollback() {
    // The zone boxes and the chassis-fan-off check box are set back here, zone A, zone B,
    // processor zone, then the check box.
}

void TerminalCooling::CoolingPageRender() {
    terminal_.RenderContent(kAutomatic);
}

void TerminalCooling::CpuZoneRender() {
    terminal_.RenderContent(cpuManualMode_ == 0 ? "CpuZoneTab" : "CpuZoneTabManual");
}

void TerminalCooling::ZoneARender() {
    terminal_.RenderContent(systemManualMode_ == 0 ? "ZoneATab" : "ZoneATabManual");
}

void TerminalCooling::ZoneBRender() {
    terminal_.RenderContent(systemManualMode_ == 0 ? "ZoneBTab" : "ZoneBTabManual");
}

void TerminalCooling::CpuZoneUpdater(int value) {
    cpuManualMode_ = value;
    ui::PManager& pages = *terminal_.pageManager();
    if (pages.IsRendered("CpuZoneTab") != 0 || pages.IsRendered("CpuZoneTabManual") != 0) {
        CpuZoneRender();
    }
}

void TerminalCooling::SystemZoneUpdater(int value) {
    systemManualMode_ = value;
    ui::PManager& pages = *terminal_.pageManager();
    if (pages.IsRendered("ZoneATab") != 0 || pages.IsRendered("ZoneATabManual") != 0) {
        ZoneARender();
    } else if (pages.IsRendered("ZoneBTab") != 0 || pages.IsRendered("ZoneBTabManual") != 0) {
        ZoneBRender();
    }
}

} // namespace qmon::windows
