/*
 * Builds the pages that set the fan temperature limits and carries each change to the cooling
 * controller. For every zone in use a record in zones_ ties the controller's temperature object to
 * a page and its boxes; Build fills these records, so it has to run before the reload, rollback
 * and unit methods. A box step passes through AsHeld to an incrementer, which writes through a
 * newly made ZoneLimits and then reports the preset as changed. When the controller refuses a
 * write, the boxes are read back from it and the error travels on. The remembered fan modes choose
 * between a zone's normal page and its greyed-out manual page.
 */
#include "windows/terminal_cooling.h"

#include "cooling/cooling.h"
#include "cooling/cooling_constants.h"
#include "cooling/temp.h"
#include "cooling/zone_limits.h"
#include "engine/cmos.h"
#include "engine/engine_constants.h"
#include "engine/uqi.h"
#include "platform/error.h"
#include "platform/message_catalog.h"

#include <cmath>

namespace qmon::windows {

namespace {

// Serves both as the tag given to PageOf and RenderContent and as the skin section the widgets of
// that page are built from, so page tag and section have to keep the same name.
constexpr const char* kAutomatic = "Automatic";

// The system fans as the screens number them, with their sensors.
struct NumberedFan {
    // Text rather than a number, because ZoneFanLists appends it to a list as it stands.
    const char* number;
    std::int32_t sensor;
};
// The array order is the order of the numbers in a zone's list. It follows the screen number, not
// the sensor name: fan 3 is read from SENSOR_VFAN2.
constexpr std::array<NumberedFan, 3> kSystemFans = {
    {{"1", cooling::SENSOR_VFAN3}, {"2", cooling::SENSOR_VFAN4}, {"3", cooling::SENSOR_VFAN2}}};

} // namespace

// Gives the fan numbers of zone A and of zone B as comma-separated text, leaving out fans for
// which `present` is false. With fan 3 in zone B and all fans present the result is "1, 2" and
// "3"; if the SENSOR_VFAN4 fan is absent, the first list becomes "1". Any fan3Zone value other
// than the two zones maps to '-', which drops fan 3 from both lists.
std::pair<std::string, std::string> ZoneFanLists(engine::Fan3Zone fan3Zone,
                                                 const std::function<bool(std::int32_t)>& present) {
    const char fan3 = fan3Zone == engine::Fan3Zone::kZoneA   ? 'A'
                      : fan3Zone == engine::Fan3Zone::kZoneB ? 'B'
                                                             : '-';
    std::string zoneA;
    std::string zoneB;
    for (const NumberedFan& fan : kSystemFans) {
        // Only the SENSOR_VFAN2 fan can change zone with the board; the other two are counted to
        // zone A.
        const char zone = fan.sensor == cooling::SENSOR_VFAN2 ? fan3 : 'A';
        if (zone == '-' || !present(fan.sensor)) {
            continue;
        }
        std::string& list = zone == 'A' ? zoneA : zoneB;
        list += (list.empty() ? "" : ", ") + std::string(fan.number);
    }
    // A zone without fans is returned as one space, so neither list is ever an empty string.
    return {zoneA.empty() ? " " : zoneA, zoneB.empty() ? " " : zoneB};
}

TerminalCooling::TerminalCooling(TerminalContext& context) : context_(context) {}

TerminalCooling::~TerminalCooling() = default;

bool TerminalCooling::HasZoneB() const {
    // A zone's limits are reached only through its temperature object; a board that reports
    // no zone B sensor gives the cooling controller none, so zone B is left out as on 712.
    const engine::QMONEngine& engine = context_.engine;
    // The controller pointer is tested before FindTemp, so a terminal without a cooling controller
    // gets false here instead of a null dereference.
    return engine.traits().zoneBPresent && context_.models.cooling &&
           context_.models.cooling->FindTemp(cooling::SENSOR_TEMP_ZONE_3) != nullptr;
}

// True when the board states processor limits as an offset from the maximum instead of an absolute
// temperature. It matters for the processor zone alone; zones A and B use absolute temperatures on
// every board.
bool TerminalCooling::OffsetKind() const {
    return context_.engine.traits().offsetTemperatures;
}

// Each zone contributes its normal page followed by its manual page, with the processor pair
// first. ZonePageOrder swaps by position and depends on that.
std::vector<std::string> TerminalCooling::ZonePageTags() const {
    std::vector<std::string> tags = {"CpuZoneTab", "CpuZoneTabManual", "ZoneATab",
                                     "ZoneATabManual"};
    if (HasZoneB()) {
        tags.insert(tags.end(), {"ZoneBTab", "ZoneBTabManual"});
    }
    return tags;
}

// Copies both fan modes from the controller, which must exist. The render methods and
// ZonePageOrder use these copies, so a mode change reaches them through this call or through the
// two updaters.
void TerminalCooling::RememberFanModes() {
    cooling::Cooling& cooling = *context_.models.cooling;
    cpuManualMode_ = cooling.GetCpuFanMode();
    systemManualMode_ = cooling.GetSystemFanMode();
}

// With a non-zero processor fan mode the list starts "CpuZoneTabManual", "CpuZoneTab"; with mode 0
// it equals ZonePageTags. The pages of the other zones keep their places.
std::vector<std::string> TerminalCooling::ZonePageOrder() const {
    std::vector<std::string> order = ZonePageTags();
    if (cpuManualMode_ != 0) {
        std::swap(order[0], order[1]);
    }
    return order;
}

// Makes the shared screen first, then a page for each zone in use, then the chassis-fan switch and
// the manual pictures. The pages looked up with PageOf must already exist, since a missing one
// throws, and so does a zone the controller does not know.
void TerminalCooling::Build() {
    ui::Page& screen = context_.terminal.PageOf(kAutomatic);
    screen.AddObject(context_.widgets.AddImage("GREY_BAR", kAutomatic));
    const char* note = OffsetKind()
                           ? "Note: Thermal measurements are approximate. TCC Offset is the "
                             "number of\n          degrees before the Thermal Control "
                             "Circuit(TCC) is activated."
                           : "Note:  Thermal measurements are approximate";
    ui::Widget* thermalNote =
        context_.widgets.AddText("THERM_NOTE_STR", kAutomatic, ui::TextArgs(_(note)));

    std::vector<ui::ButtonSetMember> members;
    // Pairs a tab button with the method that renders its page. The call runs inside Guard, so a
    // failing render is reported to the user instead of escaping into the event code. The callback
    // keeps `this`, so this object must outlive the button's use.
    const auto member = [this](const char* key, void (TerminalCooling::*render)()) {
        return ui::ButtonSetMember{context_.terminal.MakeButton(key, kAutomatic),
                                   [this, render](ui::CanvasEvent*, const std::any&) {
                                       context_.terminal.Guard(
                                           [this, render] { (this->*render)(); });
                                   },
                                   {}};
    };
    members.push_back(member("CPU_ZONE_TAB", &TerminalCooling::CpuZoneRender));
    members.push_back(member("ZONE_A_TAB", &TerminalCooling::ZoneARender));
    if (HasZoneB()) {
        members.push_back(member("ZONE_B_TAB", &TerminalCooling::ZoneBRender));
    }
    // Taken before the vector is moved into the button set, because afterwards members.front() can
    // no longer be relied on.
    ui::Button* first = members.front().button;
    zoneTabs_ = std::make_unique<ui::ButtonSet>(std::move(members));
    zoneTabs_->SetActive(first);

    // The position in this array is the zone index used throughout: zone A, zone B, then the
    // processor. It has to agree with kZoneA, kZoneB and kZoneCpu, which index the same zones_
    // records.
    const std::array<std::pair<std::int32_t, const char*>, 3> zones = {
        {{cooling::SENSOR_TEMP_ZONE_2, "ZoneATab"},
         {cooling::SENSOR_TEMP_ZONE_3, "ZoneBTab"},
         {cooling::SENSOR_TEMP_CPU, "CpuZoneTab"}}};
    for (int index = 0; index < 3; ++index) {
        // The skipped record keeps a null temp, and the loops over the zones use exactly that to
        // pass over a zone the board lacks.
        if (index == kZoneB && !HasZoneB()) {
            continue;
        }
        Zone& zone = zones_[static_cast<std::size_t>(index)];
        zone.sensor = zones[static_cast<std::size_t>(index)].first;
        zone.page = zones[static_cast<std::size_t>(index)].second;
        BuildZonePage(index);
    }

    // The chassis-fan-off switch: cleared while the system fans keep their minimum speed.
    const char* fanOff =
        OffsetKind() ? "Turn chassis fans off when value is below Low TCC Offset or Low Temp"
                     : "Turn chassis fans off when temperature is below Low Temp";
    fanOffCheck_ = context_.terminal.MakeButton("FAN_OFF_CHECK", kAutomatic);
    // The check box shows the opposite of the controller's flag: GetMinOff false means the fans
    // may stop, so the box is active. The two callbacks below follow the same sense, active
    // leading to SetOffString and normal to SetLowString.
    if (!context_.models.cooling->GetMinOff()) {
        fanOffCheck_->SetState(ui::ButtonState::active);
    }
    fanOffCheck_->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) {
            context_.terminal.Guard([this] { SetOffString(); });
        },
        ui::ButtonState::active);
    fanOffCheck_->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) {
            context_.terminal.Guard([this] { SetLowString(); });
        },
        ui::ButtonState::normal);
    // Page order: grey bar, fan-off text, thermal note, check box, zone tabs.
    screen.AddObject(context_.widgets.AddText("FAN_OFF_STR", kAutomatic, ui::TextArgs(_(fanOff))));
    screen.AddObject(thermalNote);
    screen.AddObject(fanOffCheck_);
    // The page receives a plain pointer; zoneTabs_ keeps ownership of the set.
    screen.AddObject(zoneTabs_.get());

    // The greyed-out pictures of the zones whose fans are manual.
    context_.terminal.PageOf("CpuZoneTabManual")
        .AddObject(context_.widgets.AddImage(OffsetKind() ? "GREYED_OUT_IMG_TCC" : "GREYED_OUT_IMG",
                                             "CpuZoneTabManual"));
    // Zones A and B take the plain picture even on offset boards, because only the processor page
    // speaks of TCC offsets.
    context_.terminal.PageOf("ZoneATabManual")
        .AddObject(context_.widgets.AddImage("GREYED_OUT_IMG", "ZoneATabManual"));
    if (HasZoneB()) {
        context_.terminal.PageOf("ZoneBTabManual")
            .AddObject(context_.widgets.AddImage("GREYED_OUT_IMG", "ZoneBTabManual"));
    }
}

// Applies one action to each existing control. It is a template called with generic lambdas
// because text boxes and the check box are different types that share only the names of their
// rollback methods.
template <typename Action> void TerminalCooling::ForEachControl(Action action) const {
    // Zone A, zone B, the processor zone, then the check box.
    for (const Zone& zone : zones_) {
        if (zone.temp == nullptr) {
            continue;
        }
        // A locked zone was built with two "Locked" texts in place of its low and high boxes, so
        // those pointers must not be used; its All box exists in both cases.
        if (!zone.locked) {
            action(*zone.low);
            action(*zone.high);
        }
        action(*zone.all);
    }
    if (fanOffCheck_ != nullptr) {
        action(*fanOffCheck_);
    }
}

// Makes the present values the ones a later Rollback returns to, so it belongs before the user
// starts changing things or after a reload.
void TerminalCooling::TakeRollbackPoints() {
    ForEachControl([](auto& control) { control.SetRollbackValue(); });
}

void TerminalCooling::Rollback() {
    // Each control on its own: one the controller refuses does not keep the others back.
    ForEachControl([this](auto& control) {
        context_.terminal.Guard([&control] { control.RollbackControl(); });
    });
}

// Connects one zone record to its controller object and builds its page. The record is filled
// before any widget is made because Limits, called while the boxes are built, reads both temp and
// kind.
void TerminalCooling::BuildZonePage(int index) {
    Zone& zone = zones_[static_cast<std::size_t>(index)];
    cooling::Cooling& cooling = *context_.models.cooling;
    zone.temp = cooling.FindTemp(zone.sensor);
    if (zone.temp == nullptr) {
        throw Error(error_kind::kInternal,
                    std::string("The cooling controller has no zone for the page \"") + zone.page +
                        "\"");
    }
    const bool cpu = index == kZoneCpu;
    const bool offset = cpu && OffsetKind();
    zone.kind = offset ? cooling::TEMP_TYPE_OFFSET : cooling::TEMP_TYPE_ABSOLUTE;
    // Read once and kept. The copy tells later code whether the low and high boxes exist, so it
    // must stay as it was when the page was built, even if the controller's own flag changes.
    zone.locked = zone.temp->Locked.load();
    const std::string section = zone.page;
    ui::Page& page = context_.terminal.PageOf(section);
    const bool celsius = cooling.GetCelsiusFlag();

    BuildZoneBoxes(index, page, celsius);
    AddZoneTexts(index, page, offset);
}

// Creates the boxes with values from the controller and ranges in the shown unit. The step
// functions hold the zone index rather than a pointer and look the record up on each click. They
// have no Guard of their own, so an error from AsHeld goes on to the box's caller.
void TerminalCooling::BuildZoneBoxes(int index, ui::Page& page, bool celsius) {
    Zone& zone = zones_[static_cast<std::size_t>(index)];
    const std::string section = zone.page;
    const auto text = [&](const char* key, const std::string& value) {
        return context_.widgets.AddText(key, section, ui::TextArgs(value));
    };
    const auto box = [&](const char* key, int value, ui::Point range, ui::TBox::StepFunction step) {
        ui::ObjectArgs args;
        args.stepFunction = std::move(step);
        args.range = range;
        args.defaultValue = value;
        return context_.widgets.AddTextBox(key, section, args);
    };
    const cooling::ZoneLimits limits = Limits(index);
    if (zone.locked) {
        page.AddObject(text("LOW_TEMP_LOCKED", _("Locked")));
        page.AddObject(text("HIGH_TEMP_LOCKED", _("Locked")));
    } else {
        const int low = limits.ShownLow();
        zone.low =
            box("LOW_TEXT_BOX", low, LowHighRange(index, celsius),
                [this, index](int value, int direction, int) {
                    return AsHeld(index, [&] { return LowIncrementer(index, value, direction); });
                });
        // Where the controller gives no high limit, the box starts at the low value;
        // LowIncrementer and ReloadZone use the same substitute, so the box reads alike after each
        // path.
        zone.high =
            box("HIGH_TEXT_BOX", limits.ShownHigh().value_or(low), LowHighRange(index, celsius),
                [this, index](int value, int direction, int) {
                    return AsHeld(index, [&] { return HighIncrementer(index, value, direction); });
                });
        page.AddObject(zone.low);
        page.AddObject(zone.high);
    }
    // Every All box steps through its counter; releasing the arrow writes the value once more
    // and announces the change by hand.
    zone.all =
        box("ALL_TEXT_BOX", limits.ShownAllOn(), AllRange(index, celsius),
            [this, index](int value, int direction, int) {
                return AsHeld(index, [&] { return AllOnIncrementer(index, value, direction); });
            });
    // Guard stands outside AsHeld on purpose: AsHeld first puts the boxes back to the held values
    // and rethrows, then Guard reports the error.
    zone.all->RegisterCallback([this, index](int value) {
        context_.terminal.Guard([&] {
            AsHeld(index, [&] {
                Limits(index).RestoreAllOn(value);
                Unpreset();
                // The value is not used; AsHeld returns an int and therefore needs one from its
                // step.
                return 0;
            });
        });
    });
    page.AddObject(zone.all);
}

// Adds the explanations in page order, with `offset` choosing the TCC wording. Only the processor
// page is called with `offset` true, so the texts for zones A and B have a single form.
void TerminalCooling::AddZoneTexts(int index, ui::Page& page, bool offset) {
    Zone& zone = zones_[static_cast<std::size_t>(index)];
    engine::QMONEngine& engine = context_.engine;
    cooling::Cooling& cooling = *context_.models.cooling;
    const bool cpu = index == kZoneCpu;
    const std::string section = zone.page;
    const auto text = [&](const char* key, const std::string& value) {
        return context_.widgets.AddText(key, section, ui::TextArgs(value));
    };
    const char* slow = cpu ? (offset ? "As TCC offset exceeds Low TCC Offset CPU\nfan will start "
                                       "accelerating"
                                     : "As temperature exceeds Low Temp CPU\nfan will start "
                                       "accelerating")
                           : "As temperature exceeds Low Temp fans\nwill start accelerating";
    zone.slowText = text("SLOW_TEMP_STR", _(slow));
    // Zones A and B get two versions of the low-limit text, "start accelerating" and "start
    // spinning". Both are made now and kept in the record, but only the one matching the switch
    // goes on the page, so SwapZoneTexts can exchange them later. The processor fan is not covered
    // by the switch and has one text.
    if (!cpu) {
        zone.offText =
            text("OFF_TEMP_STR", _("As temperature exceeds Low Temp fans\nwill start spinning"));
        page.AddObject(cooling.GetMinOff() ? zone.slowText : zone.offText);
    }
    const auto [fansA, fansB] =
        ZoneFanLists(engine.traits().fan3Zone, [&cooling](std::int32_t sensor) {
            return cooling.FindFan(sensor) != nullptr;
        });
    if (cpu) {
        page.AddObject(text("CPU_ZONE_CONTROL_STR", _("Fan controlled by CPU Zone:")));
        page.AddObject(text("CPU_FAN_STR", _("CPU")));
    } else if (index == kZoneA) {
        page.AddObject(text("ZONE_A_CONTROL_STR", _("Fan controlled by Temp Zone A:")));
        page.AddObject(text("ZONE_A_FAN_STR", fansA));
    } else {
        page.AddObject(text("ZONE_B_CONTROL_STR", _("Fan controlled by Temp Zone B:")));
        page.AddObject(text("ZONE_B_FAN_STR", fansB));
    }
    page.AddObject(text("LOW_TEMP_STR", _(offset ? "Low TCC Offset:" : "Low Temp:")));
    if (cpu) {
        page.AddObject(zone.slowText);
    }
    page.AddObject(text("HIGH_TEMP_STR", _(offset ? "High TCC Offset:" : "High Temp:")));
    const char* full = !cpu     ? "Fans will accelerate to 100% as temperature\nreaches High Temp"
                       : offset ? "CPU fan will accelerate to 100%\nas TCC Offset reaches High "
                                  "TCC Offset"
                                : "CPU fan will accelerate to 100%\nas temperature reaches High "
                                  "Temp";
    page.AddObject(text("FULL_TEMP_STR", _(full)));
    page.AddObject(
        text("ALL_FANS_STR", _(offset ? "All Fans on TCC Offset:" : "All Fans on Temp:")));
    const char* explanation = !cpu     ? "Temperature at which ALL system fans\nwill run at 100%"
                              : offset ? "TCC Offset at which ALL system\nfans will run at 100%"
                                       : "Temperature at which ALL system\nfans will run at 100%";
    page.AddObject(text("ALL_FANS_TEMP_STR", _(explanation)));
}

// The upper end of the processor's range as a whole number in the asked unit, taken from the
// controller or from a default when it reports none. A maximum of 90 gives 90 in Celsius and 90 *
// 1.8 + 32 = 194 in Fahrenheit.
int TerminalCooling::CpuMax(bool celsius) const {
    const std::optional<cooling::Number> max = context_.models.cooling->GetCpuMaxTemp();
    const double m = max ? max->AsDouble() : cooling::DEFAULT_CPU_ABSOLUTE_MAX_RANGE_CELSIUS;
    if (celsius) {
        return static_cast<int>(std::trunc(m));
    }
    // An offset is a difference between temperatures, so it is scaled without adding 32: 10
    // degrees Celsius become 18, not 50. Fractions are cut, not rounded: an absolute 72.5 gives
    // 162.5 and then 162.
    return static_cast<int>(std::trunc(OffsetKind() ? m * 1.8 : m * 1.8 + 32));
}

// Made anew for each use, so the bounds follow the processor maximum the controller reports at
// that moment. The zone's temp must not be null; callers looping over all zones test it first.
cooling::ZoneLimits TerminalCooling::Limits(int index) const {
    const Zone& zone = zones_[static_cast<std::size_t>(index)];
    // The boxes' ranges in Celsius are the bounds of the controller's values.
    const ui::Point lowHigh = LowHighRange(index, true);
    const ui::Point allOn = AllRange(index, true);
    return cooling::ZoneLimits(*zone.temp, zone.kind,
                               cooling::ZoneBounds{lowHigh.x, lowHigh.y, allOn.x, allOn.y});
}

// Returns the minimum in x and the maximum in y. Only a processor zone with absolute temperatures
// has an upper end that depends on the processor; the other cases use fixed constants.
ui::Point TerminalCooling::LowHighRange(int index, bool celsius) const {
    if (index != kZoneCpu) {
        return celsius ? ui::Point{cooling::DEFAULT_MIN_RANGE_CELSIUS,
                                   cooling::DEFAULT_MAX_RANGE_CELSIUS}
                       : ui::Point{cooling::DEFAULT_MIN_RANGE_FAHRENHEIT,
                                   cooling::DEFAULT_MAX_RANGE_FAHRENHEIT};
    }
    int minimum = 0;
    if (OffsetKind()) {
        // An offset counts down from the processor's maximum: the controller holds no limit
        // above it, so the boxes end at 0 as the All box does.
        return celsius ? ui::Point{cooling::DEFAULT_CPU_OFFSET_MIN_RANGE_CELSIUS,
                                   cooling::DEFAULT_CPU_OFFSET_MAX_RANGE_CELSIUS}
                       : ui::Point{cooling::DEFAULT_CPU_OFFSET_MIN_RANGE_FAHRENHEIT,
                                   cooling::DEFAULT_CPU_OFFSET_MAX_RANGE_FAHRENHEIT};
    } else {
        minimum = celsius ? cooling::DEFAULT_CPU_ABSOLUTE_MIN_RANGE_CELSIUS
                          : cooling::DEFAULT_CPU_ABSOLUTE_MIN_RANGE_FAHRENHEIT;
    }
    return {minimum, CpuMax(celsius)};
}

// Differs from LowHighRange for an absolute processor zone: its All box uses the general range and
// is not cut at the processor's maximum, since this limit drives all system fans.
ui::Point TerminalCooling::AllRange(int index, bool celsius) const {
    if (index != kZoneCpu || !OffsetKind()) {
        return celsius ? ui::Point{cooling::DEFAULT_MIN_RANGE_CELSIUS,
                                   cooling::DEFAULT_MAX_RANGE_CELSIUS}
                       : ui::Point{cooling::DEFAULT_MIN_RANGE_FAHRENHEIT,
                                   cooling::DEFAULT_MAX_RANGE_FAHRENHEIT};
    }
    return celsius ? ui::Point{cooling::DEFAULT_CPU_OFFSET_MIN_RANGE_CELSIUS,
                               cooling::DEFAULT_CPU_OFFSET_MAX_RANGE_CELSIUS}
                   : ui::Point{cooling::DEFAULT_CPU_OFFSET_MIN_RANGE_FAHRENHEIT,
                               cooling::DEFAULT_CPU_OFFSET_MAX_RANGE_FAHRENHEIT};
}

// Tells the engine that the settings no longer match a loaded preset. The callers do this after
// the controller took the value, so a refused change does not send the message.
void TerminalCooling::Unpreset() {
    context_.engine.MessageHandler(engine::DATA_CHANGE, engine::UNPRESET);
}

// Runs only for unlocked zones, because it writes to the high box. The returned number is the low
// limit after the change, which can differ from the one asked for.
int TerminalCooling::LowIncrementer(int index, int value, int direction) {
    Zone& zone = zones_[static_cast<std::size_t>(index)];
    cooling::ZoneLimits limits = Limits(index);
    // Direction 0 means that `value` is to be written as it is; any other direction asks for a
    // step from it.
    const int low = direction == 0 ? limits.RestoreLow(value) : limits.StepLow(value, direction);
    Unpreset();
    // Changing the low limit can affect the high one, so the high box is read back from the limits
    // instead of being left at its old number.
    zone.high->SetValue(limits.ShownHigh().value_or(low));
    return low;
}

// Leaves the low box alone. When the limits return no high value, the box gets back the number it
// passed in.
int TerminalCooling::HighIncrementer(int index, int value, int direction) {
    cooling::ZoneLimits limits = Limits(index);
    const std::optional<int> high =
        direction == 0 ? limits.RestoreHigh(value) : limits.StepHigh(direction);
    Unpreset();
    return high.value_or(value);
}

int TerminalCooling::AllOnIncrementer(int index, int value, int direction) {
    const Zone& zone = zones_[static_cast<std::size_t>(index)];
    cooling::ZoneLimits limits = Limits(index);
    // The last argument tells the limits whether low and high may be changed too, which a locked
    // zone forbids.
    const int allOn = direction == 0 ? limits.RestoreAllOn(value)
                                     : limits.StepAllOn(value, direction, !zone.locked);
    Unpreset();
    return allOn;
}

// Exchanges the low-limit text on the pages of zones A and B without drawing anything; the caller
// renders afterwards to make it visible.
void TerminalCooling::SwapZoneTexts(bool off) {
    for (int index : {kZoneA, kZoneB}) {
        const Zone& zone = zones_[static_cast<std::size_t>(index)];
        if (zone.temp == nullptr) {
            continue;
        }
        ui::Page& page = context_.terminal.PageOf(zone.page);
        if (off) {
            page.ReplaceObject(zone.slowText, zone.offText);
        } else {
            page.ReplaceObject(zone.offText, zone.slowText);
        }
    }
}

void TerminalCooling::SetOffString() {
    SwitchChassisFans(true);
}

void TerminalCooling::SetLowString() {
    SwitchChassisFans(false);
}

// Writes the switch to the controller first and updates the texts, the stored question and the
// preset state only if that succeeds. The flag is inverted on the way: `off` true sends 0, meaning
// no minimum speed is kept. On failure the screen is put back and the error rethrown for the Guard
// around the click.
void TerminalCooling::SwitchChassisFans(bool off) {
    engine::QMONEngine& engine = context_.engine;
    try {
        context_.models.cooling->SetMinOff(cooling::Number(off ? 0 : 1));
    } catch (const std::exception&) {
        // The controller holds what it held before (or, after a failed undo, what it reports
        // now): the switch and the zone texts show that.
        bool minOff = off; // the choice before the click, when it cannot be read
        try {
            minOff = context_.models.cooling->GetMinOff();
        } catch (const std::exception&) {
        }
        // The click has already changed the button, so its state, its picture and its event
        // bindings are all set back together; otherwise the next click could act on the wrong
        // state.
        fanOffCheck_->SetState(minOff ? ui::ButtonState::normal : ui::ButtonState::active);
        fanOffCheck_->DrawGraphics(fanOffCheck_->currentstate());
        fanOffCheck_->BindEvents(fanOffCheck_->currentstate());
        SwapZoneTexts(!minOff);
        CoolingPageRender();
        throw;
    }
    SwapZoneTexts(off);
    CoolingPageRender();
    // The firmware question counts the other way round from the controller's flag: 1 when the fans
    // may stop, 0 when they keep the minimum speed.
    engine.CMOS().Question(engine::Lowest_Fan_Speed_UQI).QuestionGUIValue = off ? 1 : 0;
    Unpreset();
}

// Adds the unit choice to the preferences page. The set stays owned by unitSet_, and its initial
// choice comes from the controller's flag.
void TerminalCooling::BuildPreferences(ui::Page& page) {
    ui::Button* celsius = context_.terminal.MakeButton("PREF_CELSIUS_BUTTON", "PreferenceTab");
    ui::Button* fahrenheit =
        context_.terminal.MakeButton("PREF_FAHRENHEIT_BUTTON", "PreferenceTab");
    const auto member = [this](ui::Button* button, void (TerminalCooling::*action)()) {
        return ui::ButtonSetMember{button,
                                   [this, action](ui::CanvasEvent*, const std::any&) {
                                       context_.terminal.Guard(
                                           [this, action] { (this->*action)(); });
                                   },
                                   {}};
    };
    unitSet_ = std::make_unique<ui::ButtonSet>(std::vector<ui::ButtonSetMember>{
        member(celsius, &TerminalCooling::EnableCelsiusMode),
        member(fahrenheit, &TerminalCooling::EnableFahrenheitMode)});
    // Celsius must be first: SwitchUnit picks index 0 for Celsius and 1 for Fahrenheit.
    unitButtons_ = {celsius, fahrenheit};
    unitSet_->SetActive(context_.models.cooling->GetCelsiusFlag() ? celsius : fahrenheit);
    page.AddObject(
        context_.widgets.AddText("CELSIUS_LABEL", "PreferenceTab", ui::TextArgs(_("Celsius"))));
    page.AddObject(context_.widgets.AddText("FAHRENHEIT_LABEL", "PreferenceTab",
                                            ui::TextArgs(_("Fahrenheit"))));
    page.AddObject(unitSet_.get());
}

// Sets only the limits of the boxes and leaves their numbers alone, so a reload has to follow
// whenever the unit changes.
void TerminalCooling::ApplyRanges(bool celsius) {
    for (int index = 0; index < 3; ++index) {
        const Zone& zone = zones_[static_cast<std::size_t>(index)];
        if (zone.temp == nullptr) {
            continue;
        }
        if (!zone.locked) {
            zone.low->UpdateRange(LowHighRange(index, celsius));
            zone.high->UpdateRange(LowHighRange(index, celsius));
        }
        zone.all->UpdateRange(AllRange(index, celsius));
    }
}

void TerminalCooling::EnableCelsiusMode() {
    SwitchUnit(true);
}

void TerminalCooling::EnableFahrenheitMode() {
    SwitchUnit(false);
}

// Asks the engine to change the unit, then converts the boxes. If the change did not take effect,
// the button of the unit still in use is selected and drawn again before the error is thrown, and
// ranges and values stay untouched.
void TerminalCooling::SwitchUnit(bool celsius) {
    engine::QMONEngine& engine = context_.engine;
    const int sent =
        engine.MessageHandler(engine::DATA_CHANGE, engine::CELSIUS_FAHRENHEIT, celsius ? 1 : 0);
    // The flag is read back because success needs both the engine's answer and a controller that
    // really uses the new unit.
    const bool inUse = context_.models.cooling->GetCelsiusFlag();
    if (sent != engine::SUCCESS || inUse != celsius) {
        // The main window stores the unit first and switches only once it is stored.
        unitSet_->SetActive(unitButtons_[inUse ? 0 : 1]);
        unitSet_->RenderObject();
        throw Error(_("The temperature unit could not be changed: the preference could not be "
                      "stored in the registry.") +
                    "\n\n" + _("The values stay in the unit shown."));
    }
    // Ranges go first, so a box receives a number in the new unit only when its limits are in that
    // unit too.
    ApplyRanges(celsius);
    TextBoxesSetDefaults();
}

void TerminalCooling::TextBoxesSetDefaults() {
    for (int index = 0; index < 3; ++index) {
        ReloadZone(index);
    }
}

// Reads one zone's limits from the controller into its boxes; the controller is not changed. A
// zone the board lacks is passed over, and a locked one has just its All box refreshed.
void TerminalCooling::ReloadZone(int index) {
    const Zone& zone = zones_[static_cast<std::size_t>(index)];
    if (zone.temp == nullptr) {
        return;
    }
    const cooling::ZoneLimits limits = Limits(index);
    if (!zone.locked) {
        const int low = limits.ShownLow();
        zone.low->SetValue(low);
        zone.high->SetValue(limits.ShownHigh().value_or(low));
    }
    zone.all->SetValue(limits.ShownAllOn());
}

// Runs one change and makes sure a failure does not leave refused numbers on the screen. It
// handles exceptions derived from std::exception; others pass through without a reload.
template <typename Step> int TerminalCooling::AsHeld(int index, Step step) {
    try {
        return step();
    } catch (const std::exception&) {
        // The boxes go back to what the controller holds; the error goes on to be reported.
        try {
            ReloadZone(index);
        } catch (const std::exception&) {
            // Unreadable too: the boxes keep the values they showed before the click.
        }
        // Rethrows the error of the step itself, even if the reload failed as well, because the
        // inner handler has ended by then.
        throw;
    }
}

// For use after the controller's values were changed from elsewhere. It sets the widgets but
// renders no page.
void TerminalCooling::ReloadFromModel() {
    TextBoxesSetDefaults();
    fanOffCheck_->SetState(context_.models.cooling->GetMinOff() ? ui::ButtonState::normal
                                                                : ui::ButtonState::active);
    // Comes last, so that a later Rollback returns to the reloaded values and not to those from
    // before.
    TakeRollbackPoints();
}

void TerminalCooling::RedetectFans() {
    // Throws, with no promise made, when the sensor library did not queue it.
    context_.models.cooling->SetFanRedetect();
    context_.services.dialogs->ShowInformation(
        _("Redetect Fans"),
        _("The fans in your system will be redetected after your system is restarted."));
}

void TerminalCooling::CoolingPageRender() {
    context_.terminal.RenderContent(kAutomatic);
}

// Mode 0 means the fan is automatic and shows the page with the boxes; any other value shows the
// greyed-out one.
void TerminalCooling::CpuZoneRender() {
    context_.terminal.RenderContent(cpuManualMode_ == 0 ? "CpuZoneTab" : "CpuZoneTabManual");
}

void TerminalCooling::ZoneARender() {
    context_.terminal.RenderContent(systemManualMode_ == 0 ? "ZoneATab" : "ZoneATabManual");
}

void TerminalCooling::ZoneBRender() {
    context_.terminal.RenderContent(systemManualMode_ == 0 ? "ZoneBTab" : "ZoneBTabManual");
}

// Takes a new processor fan mode. The mode is stored even when no processor page is on the screen,
// so the next click on the tab opens the right one; a page is rendered here only if one of the two
// is showing.
void TerminalCooling::CpuZoneUpdater(int value) {
    cpuManualMode_ = value;
    ui::PManager& pages = *context_.terminal.pageManager();
    if (pages.IsRendered("CpuZoneTab") != 0 || pages.IsRendered("CpuZoneTabManual") != 0) {
        CpuZoneRender();
    }
}

// One mode serves zones A and B together. At most one of them is rendered again, with zone A
// tested first, and the other picks up the stored mode when its tab is next opened.
void TerminalCooling::SystemZoneUpdater(int value) {
    systemManualMode_ = value;
    ui::PManager& pages = *context_.terminal.pageManager();
    if (pages.IsRendered("ZoneATab") != 0 || pages.IsRendered("ZoneATabManual") != 0) {
        ZoneARender();
    } else if (pages.IsRendered("ZoneBTab") != 0 || pages.IsRendered("ZoneBTabManual") != 0) {
        ZoneBRender();
    }
}

} // namespace qmon::windows
