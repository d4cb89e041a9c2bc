#pragma once
// The terminal's cooling screen ("Automatic" under the Tune tab): the zone tab set and, per
// zone (processor, A and, except on chipset 712 or without a zone B sensor, B), an editable
// page and a greyed-out page
// shown while the zone's fans are manual. Also the switching between the two when the fan
// tray changes fan modes, and the rollback points of the cooling controls.

#include "cooling/number.h"
#include "engine/board_traits.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/page.h"
#include "windows/terminal_context.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qmon::cooling {
class Temp;
class ZoneLimits;
} // namespace qmon::cooling

namespace qmon::windows {

// The fan lists of zones A and B: the system fans (as the screens number them) that `present`
// (given a fan's sensor) says the board has, each under the zone whose temperature drives it
// (fans 1 and 2 zone A, fan 3 `fan3Zone`); " " for a zone that drives none.
std::pair<std::string, std::string> ZoneFanLists(engine::Fan3Zone fan3Zone,
                                                 const std::function<bool(std::int32_t)>& present);

class TerminalCooling {
public:
    explicit TerminalCooling(TerminalContext& context);
    ~TerminalCooling();

    // The zone pages' tags (editable, then greyed-out, per zone), whichever way they are
    // registered.
    std::vector<std::string> ZonePageTags() const;
    // Remembers the fan modes that decide which processor zone page comes first.
    void RememberFanModes();
    // The zone pages in registration order: the processor zone's greyed-out page first while
    // the processor fan is manual.
    std::vector<std::string> ZonePageOrder() const;
    // Builds the cooling screen and the zone pages' widgets.
    void Build();
    // The unit switch and fan redetection of the preferences page.
    void BuildPreferences(ui::Page& page);

    // The current cooling values become the values Cancel Changes returns to.
    void TakeRollbackPoints();
    // Sets every cooling control whose value differs from its rollback point back.
    void Rollback();

    // Navigation.
    void CoolingPageRender();
    void CpuZoneRender();
    void ZoneARender();
    void ZoneBRender();
    // Bus handlers of the fan tray's mode switches.
    void CpuZoneUpdater(int value);
    void SystemZoneUpdater(int value);

    // The counters of the zone boxes: (value, direction +1/-1/0, unused maximum) -> value.
    // Arrows step the controller's values in whole degrees Celsius keeping Low <= High <=
    // All Fans On; direction 0 puts back a value shown earlier. Boxes show the controller's
    // values converted to the display unit.
    enum ZoneIndex { kZoneA = 0, kZoneB = 1, kZoneCpu = 2 };
    int LowIncrementer(int zone, int value, int direction);
    int HighIncrementer(int zone, int value, int direction);
    int AllOnIncrementer(int zone, int value, int direction);

    // Chassis fans off below Low Temp (ticked) or at their minimum (cleared).
    void SetOffString();
    void SetLowString();
    void EnableCelsiusMode();
    void EnableFahrenheitMode();
    // Both above: the preference is stored and the main window switches; when it cannot be
    // stored, the set goes back to the unit in use and the error is thrown.
    void SwitchUnit(bool celsius);
    // Reloads every zone box from the cooling model.
    void TextBoxesSetDefaults();
    // After a preset or the defaults were loaded: every zone box and the chassis-fan-off
    // switch (without its actions) from the model, each taken as its rollback point.
    void ReloadFromModel();
    void RedetectFans();

    struct Zone {
        std::int32_t sensor = 0;
        const char* page = "";
        cooling::Temp* temp = nullptr;
        bool locked = false;
        int kind = 0;
        ui::TBox* low = nullptr;
        ui::TBox* high = nullptr;
        ui::TBox* all = nullptr;
        ui::Widget* slowText = nullptr;
        ui::Widget* offText = nullptr;
    };
    const Zone& zone(int index) const { return zones_[static_cast<std::size_t>(index)]; }
    ui::Button* fanOffCheck() const { return fanOffCheck_; }
    ui::ButtonSet* unitSet() const { return unitSet_.get(); }

    bool HasZoneB() const;
    bool OffsetKind() const;
    int cpuManualMode() const { return cpuManualMode_; }
    int systemManualMode() const { return systemManualMode_; }
    ui::ButtonSet* zoneTabs() const { return zoneTabs_.get(); }

private:
    // Runs `action` on every control with a rollback point, in rollback order.
    template <typename Action> void ForEachControl(Action action) const;
    void BuildZonePage(int index);
    // Parts of BuildZonePage: the limit boxes (or "Locked"), then the zone's texts.
    void BuildZoneBoxes(int index, ui::Page& page, bool celsius);
    void AddZoneTexts(int index, ui::Page& page, bool offset);
    void ApplyRanges(bool celsius);
    // The zone's limits as its boxes step them.
    cooling::ZoneLimits Limits(int index) const;
    ui::Point LowHighRange(int index, bool celsius) const;
    ui::Point AllRange(int index, bool celsius) const;
    int CpuMax(bool celsius) const;
    void SwapZoneTexts(bool off);
    // The chassis-fan-off switch: the controller first; the screen changes only when it
    // accepted, and shows what it holds when it did not.
    void SwitchChassisFans(bool off);
    // Reloads one zone's boxes from the cooling model.
    void ReloadZone(int index);
    // Runs a step of a zone's box; when the model refuses it, the zone's boxes are put back to
    // what the controller holds and the error is passed on to be reported.
    template <typename Step> int AsHeld(int index, Step step);
    void Unpreset();

    TerminalContext& context_;
    std::array<Zone, 3> zones_{};
    ui::Button* fanOffCheck_ = nullptr;
    std::unique_ptr<ui::ButtonSet> unitSet_;
    // The unit set's Celsius and Fahrenheit buttons.
    std::array<ui::Button*, 2> unitButtons_{};
    int cpuManualMode_ = 0;
    int systemManualMode_ = 0;
    std::unique_ptr<ui::ButtonSet> zoneTabs_;
};

} // namespace qmon::windows
