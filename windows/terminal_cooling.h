#pragma once
// The terminal's cooling screen ("Automatic" under the Tune tab): the zone tab set and, per
// zone (processor, A and, except on chipset 712, B), an editable page and a greyed-out page
// shown while the zone's fans are manual. Also the switching between the two when the fan
// tray changes fan modes, and the rollback points of the cooling controls.

#include "ui/button.h"

#include <memory>
#include <string>
#include <vector>

namespace qmon::windows {

class Terminal;

class TerminalCooling {
public:
    explicit TerminalCooling(Terminal& terminal);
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

    bool HasZoneB() const;
    bool OffsetKind() const;
    int cpuManualMode() const { return cpuManualMode_; }
    int systemManualMode() const { return systemManualMode_; }
    ui::ButtonSet* zoneTabs() const { return zoneTabs_.get(); }

private:
    Terminal& terminal_;
    int cpuManualMode_ = 0;
    int systemManualMode_ = 0;
    std::unique_ptr<ui::ButtonSet> zoneTabs_;
};

} // namespace qmon::windows
